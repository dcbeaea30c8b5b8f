#pragma once

#include <memory>
#include <optional>

#include "platform/core/Url.h"
#include "platform/core/UrlRequest.h"
#include "platform/web/FrameInfo.h"

namespace platform {

// Why a navigation happens, in the newer web view's numbering.
enum class NavigationType : int {
    LinkActivated = 0,
    FormSubmitted = 1,
    BackForward = 2,
    Reload = 3,
    FormResubmitted = 4,
    Other = -1,
};

// The answer to a navigation's policy question.
enum class NavigationActionPolicy : int {
    Cancel = 0,
    Allow = 1,
};

// The handle of one main-frame navigation: loads return it and the navigation delegate's reports
// carry it, so a report can be matched with the load that caused it (compare by identity).
class Navigation {
public:
    explicit Navigation(std::shared_ptr<const UrlRequest> request) : request_(std::move(request)) {}
    const std::shared_ptr<const UrlRequest>& request() const { return request_; }

private:
    std::shared_ptr<const UrlRequest> request_;
};

// The main document that a sub-frame's request names: the page's address, or none where the page
// has none yet or has the frame's own address (an empty frame in an empty page, a page that frames
// itself). A request is the main frame's exactly when its URL is its main document's, so a
// sub-frame's request never names its own address there.
inline std::optional<Url> subframeMainDocumentUrl(const std::optional<Url>& frameUrl, const std::optional<Url>& pageUrl) {
    if (!pageUrl || (frameUrl && *frameUrl == *pageUrl)) return std::nullopt;
    return pageUrl;
}

// A navigation about to happen in some frame: what is asked of the policy decision.
struct NavigationAction {
    std::shared_ptr<const UrlRequest> request;
    NavigationType navigationType = NavigationType::Other;
    FrameInfo sourceFrame;  // the frame that asked for the navigation
    FrameInfo targetFrame;  // the frame that will show the result
};

}  // namespace platform
