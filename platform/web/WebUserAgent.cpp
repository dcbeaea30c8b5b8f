/*
 * Returns one fixed user-agent string, built once and kept for the process's lifetime.
 */
#include "platform/web/WebUserAgent.h"

namespace platform {

const std::string& defaultWebUserAgent() {
    static const std::string text =
        "Mozilla/5.0 (Linux; Simulated Device) BriselSimulatedWebView/1.0 (KHTML, like Gecko) Mobile";
    return text;
}

}  // namespace platform
