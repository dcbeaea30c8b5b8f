/*
 * Wraps an older web view's delegate in a per-page load state machine and keeps two process-wide
 * pieces it relies on: a cached test of whether the system is 12.0 or later, and a list of
 * URL-loading handlers that decide schemes that are not built in. Top-level requests other than
 * fragment moves arm the machine in shouldStartLoadWithRequest; the start, finish and failure
 * callbacks then move it and decide which of them reach the wrapped delegate. Sub-frame and
 * sub-resource requests skip the machine and go through shouldLoadRequest. A process reset forgets
 * both the version reading and the handlers.
 */
#include "shell/BRSUIWebViewDelegate.h"

#include <array>
#include <charconv>
#include <string_view>
#include <vector>

#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/core/Process.h"
#include "platform/core/Text.h"
#include "platform/ui/SimulatedDevice.h"
#include "platform/web/WebViewBackend.h"

using platform::format;
using platform::log;

namespace {

// ---- system version, read once per process

// "11.4.1" as {11, 4, 1}; missing or unreadable parts count as 0.
std::array<long, 3> versionParts(std::string_view text) {
    // Up to three dot-separated pieces are each read as a leading decimal number; from_chars
    // leaves a part at 0 when its piece has no digits, and anything after the third dot is
    // ignored, so "12" gives {12, 0, 0}.
    std::array<long, 3> parts{0, 0, 0};
    for (std::size_t i = 0; i < parts.size() && !text.empty(); ++i) {
        const auto dot = text.find('.');
        const std::string_view piece = text.substr(0, dot);
        std::from_chars(piece.data(), piece.data() + piece.size(), parts[i]);
        text = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    }
    return parts;
}

std::optional<bool>& cachedVersionTest() {
    // The reset hook is registered once, on first use, and clears the answer so that the next call
    // reads the device's version again.
    static std::optional<bool> cached = [] {
        platform::registerProcessReset([] { cachedVersionTest().reset(); });
        return std::optional<bool>();
    }();
    return cached;
}

// ---- URL-loading handlers

std::vector<BRSUrlLoadingHandler>& urlLoadingHandlers() {
    static std::vector<BRSUrlLoadingHandler> handlers = [] {
        platform::registerProcessReset([] { urlLoadingHandlers().clear(); });
        return std::vector<BRSUrlLoadingHandler>();
    }();
    return handlers;
}

// The text of a URL up to its first "#".
std::string_view withoutFragment(const std::string& text) {
    // Without a "#", find gives npos and the whole text is kept.
    return std::string_view(text).substr(0, text.find('#'));
}

constexpr std::int64_t kCancelledCode = platform::kUrlErrorCancelled;

}  // namespace

bool brs_systemVersionIsAtLeast12() {
    auto& cached = cachedVersionTest();
    // std::array compares part by part from the left: "11.9.9" gives {11, 9, 9}, which is below
    // {12, 0, 0}, so false; "12.0" is equal, so true.
    if (!cached) cached = versionParts(platform::SimulatedDevice::shared().systemVersion()) >= std::array<long, 3>{12, 0, 0};
    return *cached;
}

void brs_registerUrlLoadingHandler(BRSUrlLoadingHandler canHandle) {
    // An empty function is dropped, so every stored handler can be called.
    if (canHandle) urlLoadingHandlers().push_back(std::move(canHandle));
}

bool brs_urlLoadingCanHandleRequest(const platform::UrlRequest& request) {
    if (!request.url) return false;
    // Lower-cased here, so "HTTP" counts as built in; a URL without a scheme gives an empty text
    // and is left to the handlers.
    const std::string scheme = platform::toLower(request.url->scheme().value_or(""));
    if (scheme == "http" || scheme == "https" || scheme == "file" || scheme == "data") return true;
    // A copy: a handler may register another while it answers.
    const auto handlers = urlLoadingHandlers();
    // The first handler that answers true decides and the rest are not asked.
    for (const auto& canHandle : handlers)
        if (canHandle(request)) return true;
    return false;
}

// ---------------------------------------------------------------------------------------------

BRSUIWebViewDelegate::BRSUIWebViewDelegate(std::weak_ptr<platform::LegacyWebViewDelegate> delegate)
    : delegate_(std::move(delegate)) {}

bool BRSUIWebViewDelegate::requestIsEqualToRequestAfterStrippingFragments(const platform::UrlRequest* first,
                                                                          const platform::UrlRequest* second) {
    // A missing request or URL on either side counts as a mismatch, which also keeps the caller
    // from reading through a null current request.
    if (!first || !second || !first->url || !second->url) return false;
    return withoutFragment(first->url->absoluteString()) == withoutFragment(second->url->absoluteString());
}

bool BRSUIWebViewDelegate::shouldLoadRequest(const platform::UrlRequest& request) {
    // These schemes are compared as written, without lower-casing; any other scheme, or none, is
    // decided by brs_urlLoadingCanHandleRequest.
    const std::optional<std::string> scheme = request.url ? request.url->scheme() : std::nullopt;
    if (scheme && (*scheme == "mailto" || *scheme == "tel" || *scheme == "blob" || *scheme == "sms" || *scheme == "data"))
        return true;
    return brs_urlLoadingCanHandleRequest(request);
}

std::optional<bool> BRSUIWebViewDelegate::shouldStartLoadWithRequest(
    platform::LegacyWebView& webView, const std::shared_ptr<const platform::UrlRequest>& request,
    platform::LegacyNavigationType navigationType) {
    // The wrapped delegate decides first, and its NO is final. (With the older engine this runs the
    // page's queued commands, which may drive the page: everything below reads the web view afresh.)
    if (auto delegate = delegate_.lock()) {
        // Only an explicit false stops the load; nullopt, or a wrapped delegate that is already
        // gone, leaves the decision to the wrapper.
        if (delegate->shouldStartLoadWithRequest(webView, request, navigationType) == false) return false;
    }
    if (!request) return false;

    const auto current = webView.request();
    // Top-level means the very request object the web view shows, or one whose URL equals its main
    // document's URL.
    const bool topLevel =
        request == current || (request->url && request->mainDocumentUrl && *request->url == *request->mainDocumentUrl);
    if (!topLevel) return shouldLoadRequest(*request);

    // A move to another fragment of the page shown is no page load. A request for the very address
    // the page shows is one (a reload). The page is compared as the web view showed it before the
    // move: the engine may have moved already when it asks.
    if (requestIsEqualToRequestAfterStrippingFragments(request.get(), current.get()) &&
        current->url->absoluteString() != request->url->absoluteString())
        return true;

    // Every request reaching this point is allowed; the switch only moves the state, and from idle
    // or cancelled a fresh count of 0 waits for the start.
    switch (state_) {
        case BRSWebViewLoadStateIdle:
        case BRSWebViewLoadStateCancelled:
            loadCount_ = 0;
            state_ = BRSWebViewLoadStateWaitingForLoadStart;
            break;
        case BRSWebViewLoadStateWaitingForLoadFinish:
            // A further top-level request while a page loads is a redirect: the state and count
            // are kept.
            if (loadCount_ != 1) log(format("BRSWebViewDelegate: Detected redirect when loadCount=%ld", loadCount_));
            break;
        case BRSWebViewLoadStateWaitingForLoadStart: {
            // The load before this one never started: report it as failed.
            const std::string description =
                format("BRSWebViewDelegate: Navigation started when state=%ld", static_cast<std::int64_t>(state_));
            log(description);
            loadCount_ = 0;
            // Goes through this wrapper's own failure handler, which in this state passes the
            // error on to the wrapped delegate before the new request is allowed.
            didFailLoadWithError(webView, platform::Error{"BRSUIWebViewDelegate", 1, description});
            break;
        }
    }
    return true;
}

void BRSUIWebViewDelegate::webViewDidStartLoad(platform::LegacyWebView& webView) {
    bool passOn = false;
    switch (state_) {
        // The first start of an armed load is the page start: the count becomes 1 and the start is
        // passed on.
        case BRSWebViewLoadStateWaitingForLoadStart:
            state_ = BRSWebViewLoadStateWaitingForLoadFinish;
            loadCount_ = 1;
            passOn = true;
            break;
        case BRSWebViewLoadStateWaitingForLoadFinish:
            // Later starts belong to frames of the same page: counted, not passed on.
            ++loadCount_;
            break;
        case BRSWebViewLoadStateCancelled:
            // A start after a cancellation resumes the load and is passed on again; a cancelled
            // load of count 1 had dropped to 0, so this brings it back to 1.
            state_ = BRSWebViewLoadStateWaitingForLoadFinish;
            ++loadCount_;
            passOn = true;
            break;
        case BRSWebViewLoadStateIdle:
            break;
    }
    if (!passOn) return;
    if (auto delegate = delegate_.lock()) delegate->webViewDidStartLoad(webView);
}

void BRSUIWebViewDelegate::webViewDidFinishLoad(platform::LegacyWebView& webView) {
    bool passOn = false;
    switch (state_) {
        case BRSWebViewLoadStateWaitingForLoadStart:
            log("BRSWebViewDelegate: Unexpected didFinish while waiting for load start.");
            break;
        case BRSWebViewLoadStateWaitingForLoadFinish:
            --loadCount_;
            // From 12.0 every finish is passed on and the state stays waiting for finish; below
            // it, a page with two frames passes only the second finish, as the count goes 2, 1, 0.
            if (brs_systemVersionIsAtLeast12()) {
                passOn = true;
            } else if (loadCount_ == 0) {
                state_ = BRSWebViewLoadStateIdle;
                passOn = true;
            }
            break;
        case BRSWebViewLoadStateIdle:
        case BRSWebViewLoadStateCancelled:
            break;
    }
    if (!passOn) return;
    if (auto delegate = delegate_.lock()) delegate->webViewDidFinishLoad(webView);
}

void BRSUIWebViewDelegate::didFailLoadWithError(platform::LegacyWebView& webView, const platform::Error& error) {
    // A cancel leaves the cancelled state, from which a later start resumes the load; any other
    // failure ends it.
    const bool cancelled = error.code == kCancelledCode;
    bool passOn = false;
    switch (state_) {
        case BRSWebViewLoadStateWaitingForLoadStart:
            state_ = cancelled ? BRSWebViewLoadStateCancelled : BRSWebViewLoadStateIdle;
            passOn = true;
            break;
        case BRSWebViewLoadStateWaitingForLoadFinish:
            if (cancelled) {
                state_ = BRSWebViewLoadStateCancelled;
                // The count drops as for a finished frame, and the wrapped delegate hears of the
                // cancel.
                --loadCount_;
                passOn = true;
            } else if (loadCount_ == 1) {
                state_ = BRSWebViewLoadStateIdle;
                // The page's only counted frame failed: the load ends, and -1 marks no count kept,
                // as at construction.
                loadCount_ = -1;
                passOn = true;
            } else {
                // A frame's failure while others still load: the page load is no longer counted right.
                loadCount_ = -1;
            }
            break;
        case BRSWebViewLoadStateIdle:
        // Failures outside a tracked load are not passed on.
        case BRSWebViewLoadStateCancelled:
            break;
    }
    if (!passOn) return;
    if (auto delegate = delegate_.lock()) delegate->didFailLoadWithError(webView, error);
}
