#pragma once

#include <optional>
#include <string>

#include "platform/web/CheckedCompletion.h"
#include "platform/web/FrameInfo.h"

namespace platform {

class WebView;

// The completions of the page's panels; each must be called exactly once (the page waits until
// then; a second call, or none, is logged).
using AlertPanelCompletion = CheckedCompletion<>;
using ConfirmPanelCompletion = CheckedCompletion<bool>;
using TextInputPanelCompletion = CheckedCompletion<std::optional<std::string>>;

// Shows the page's alert(), confirm() and prompt() panels for the newer web view. The defaults
// show nothing and answer at once: the alert is dismissed, confirm gets false, prompt gets null.
class WebViewUIDelegate {
public:
    virtual ~WebViewUIDelegate() = default;

    virtual void runJavaScriptAlertPanel(WebView& /*webView*/, const std::string& /*message*/,
                                         const FrameInfo& /*frame*/, AlertPanelCompletion completion) {
        completion();
    }
    virtual void runJavaScriptConfirmPanel(WebView& /*webView*/, const std::string& /*message*/,
                                           const FrameInfo& /*frame*/, ConfirmPanelCompletion completion) {
        completion(false);
    }
    virtual void runJavaScriptTextInputPanel(WebView& /*webView*/, const std::string& /*prompt*/,
                                             const std::optional<std::string>& /*defaultText*/,
                                             const FrameInfo& /*frame*/, TextInputPanelCompletion completion) {
        completion(std::nullopt);
    }
};

}  // namespace platform
