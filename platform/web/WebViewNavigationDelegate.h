#pragma once

#include <functional>
#include <memory>

#include "platform/core/Error.h"
#include "platform/web/CheckedCompletion.h"
#include "platform/web/NavigationAction.h"

namespace platform {

class WebView;

// The answer to one navigation's policy question: must be called exactly once (a second call, or
// none at all, is logged; a navigation that never hears stays undecided).
using PolicyDecisionHandler = CheckedCompletion<NavigationActionPolicy>;

// What the newer web view tells its navigation delegate. The policy question comes for every
// navigation of any frame; the load reports only for the main frame. The defaults allow every
// navigation and ignore the reports.
class WebViewNavigationDelegate {
public:
    virtual ~WebViewNavigationDelegate() = default;

    virtual void decidePolicyForNavigationAction(WebView& /*webView*/, const NavigationAction& /*action*/,
                                                 PolicyDecisionHandler decisionHandler) {
        decisionHandler(NavigationActionPolicy::Allow);
    }
    virtual void didStartProvisionalNavigation(WebView& /*webView*/, const std::shared_ptr<Navigation>& /*navigation*/) {}
    virtual void didFinishNavigation(WebView& /*webView*/, const std::shared_ptr<Navigation>& /*navigation*/) {}
    // The load failed before its document was committed.
    virtual void didFailProvisionalNavigation(WebView& /*webView*/, const std::shared_ptr<Navigation>& /*navigation*/,
                                              const Error& /*error*/) {}
    // The load failed after its document was committed.
    virtual void didFailNavigation(WebView& /*webView*/, const std::shared_ptr<Navigation>& /*navigation*/,
                                   const Error& /*error*/) {}
    virtual void webContentProcessDidTerminate(WebView& /*webView*/) {}
};

}  // namespace platform
