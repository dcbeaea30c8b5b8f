#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/core/Url.h"
#include "platform/core/UrlRequest.h"

namespace platform {

// The scheme, host and port a frame's document came from. Port 0: none written in the URL.
struct SecurityOrigin {
    std::string protocol;
    std::string host;
    int port = 0;

    static SecurityOrigin fromUrl(const std::optional<Url>& url);
    bool operator==(const SecurityOrigin&) const = default;
};

// A frame of a web view's page as a navigation or a script message sees it.
struct FrameInfo {
    bool isMainFrame = true;
    // The frame's name ("" for the main frame and unnamed frames).
    std::string name;
    // The request of the document the frame shows; nullptr before its first load.
    std::shared_ptr<const UrlRequest> request;
    SecurityOrigin securityOrigin;
};

}  // namespace platform
