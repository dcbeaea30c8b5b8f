#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Error.h"
#include "platform/core/UrlRequest.h"
#include "platform/web/LegacyWebView.h"
#include "platform/web/LegacyWebViewDelegate.h"

// Where the wrapper stands in tracking a page load. Only these values are ever stored.
enum BRSWebViewLoadState : std::int64_t {
    BRSWebViewLoadStateIdle = 0,
    BRSWebViewLoadStateWaitingForLoadStart = 1,
    BRSWebViewLoadStateWaitingForLoadFinish = 2,
    BRSWebViewLoadStateCancelled = 5,
};

// Sits between an older web view and the delegate that wants page-level reports (the wrapped
// delegate): every decision goes to the wrapped delegate first, and the load callbacks of all
// frames are run through a small state machine so that it sees one start per page load and only
// the failures that end a tracked load. Which finishes it sees depends on the system version: from
// 12.0 every finish while a page loads, below it only the one that brings the count back to zero.
//
// The wrapper holds the wrapped delegate weakly and the web view holds the wrapper weakly: whoever
// makes it keeps it. Main thread only.
class BRSUIWebViewDelegate : public platform::LegacyWebViewDelegate {
public:
    // initWithDelegate: count -1, state idle.
    explicit BRSUIWebViewDelegate(std::weak_ptr<platform::LegacyWebViewDelegate> delegate);

    // Always answers (never nullopt).
    std::optional<bool> shouldStartLoadWithRequest(platform::LegacyWebView& webView,
                                                   const std::shared_ptr<const platform::UrlRequest>& request,
                                                   platform::LegacyNavigationType navigationType) override;
    void webViewDidStartLoad(platform::LegacyWebView& webView) override;
    void webViewDidFinishLoad(platform::LegacyWebView& webView) override;
    void didFailLoadWithError(platform::LegacyWebView& webView, const platform::Error& error) override;

    // Both requests have a URL and their texts agree up to the first "#".
    static bool requestIsEqualToRequestAfterStrippingFragments(const platform::UrlRequest* first,
                                                               const platform::UrlRequest* second);
    // The rule for loads that are not top-level (sub-frames and sub-resources).
    static bool shouldLoadRequest(const platform::UrlRequest& request);

    std::shared_ptr<platform::LegacyWebViewDelegate> delegate() const { return delegate_.lock(); }
    std::int64_t loadCount() const { return loadCount_; }
    BRSWebViewLoadState state() const { return state_; }

private:
    std::weak_ptr<platform::LegacyWebViewDelegate> delegate_;
    std::int64_t loadCount_ = -1;
    BRSWebViewLoadState state_ = BRSWebViewLoadStateIdle;
};

// Whether the running system is 12.0 or later. The device's version is read once per process
// (resetProcessState forgets the reading).
bool brs_systemVersionIsAtLeast12();

// The process's URL loading, as far as the shell asks it: whether a request can be handled. The
// built-in schemes http, https, file and data always can; other schemes only through a registered
// handler. Handlers are forgotten by resetProcessState. Main thread only.
using BRSUrlLoadingHandler = std::function<bool(const platform::UrlRequest& request)>;
void brs_registerUrlLoadingHandler(BRSUrlLoadingHandler canHandle);
bool brs_urlLoadingCanHandleRequest(const platform::UrlRequest& request);
