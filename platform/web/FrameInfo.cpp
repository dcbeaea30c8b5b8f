/*
 * Builds a frame's security origin from its document URL: empty texts and port 0 stand for parts
 * the URL lacks.
 */
#include "platform/web/FrameInfo.h"

namespace platform {

SecurityOrigin SecurityOrigin::fromUrl(const std::optional<Url>& url) {
    SecurityOrigin origin;
    if (!url) return origin;
    origin.protocol = url->scheme().value_or("");
    origin.host = url->host().value_or("");
    origin.port = url->port().value_or(0);
    return origin;
}

}  // namespace platform
