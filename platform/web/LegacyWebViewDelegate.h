#pragma once

#include <memory>
#include <optional>

#include "platform/core/Error.h"
#include "platform/core/UrlRequest.h"

namespace platform {

class LegacyWebView;

// Why a navigation happens, in the older web view's numbering.
enum class LegacyNavigationType : int {
    LinkClicked = 0,
    FormSubmitted = 1,
    BackForward = 2,
    Reload = 3,
    FormResubmitted = 4,
    Other = 5,
};

// What the older web view tells its delegate, for every frame of the page (sub-frames included).
// The defaults answer nothing: a load nobody decides on goes ahead.
class LegacyWebViewDelegate {
public:
    virtual ~LegacyWebViewDelegate() = default;

    // Whether the load of `request` (top-level or in a sub-frame) may go on; nullopt: not answered.
    virtual std::optional<bool> shouldStartLoadWithRequest(LegacyWebView& /*webView*/,
                                                           const std::shared_ptr<const UrlRequest>& /*request*/,
                                                           LegacyNavigationType /*navigationType*/) {
        return std::nullopt;
    }
    virtual void webViewDidStartLoad(LegacyWebView& /*webView*/) {}
    virtual void webViewDidFinishLoad(LegacyWebView& /*webView*/) {}
    virtual void didFailLoadWithError(LegacyWebView& /*webView*/, const Error& /*error*/) {}
};

}  // namespace platform
