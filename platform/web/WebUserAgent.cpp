#include "platform/web/WebUserAgent.h"

namespace platform {

const std::string& defaultWebUserAgent() {
    static const std::string text =
        "Mozilla/5.0 (iPhone; CPU iPhone OS 12_0 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Mobile/15E148";
    return text;
}

}  // namespace platform
