#pragma once

#include <string>

namespace platform {

// The user agent a web view of this platform sends when nobody set another one. The simulated
// backend answers "navigator.userAgent" with it.
const std::string& defaultWebUserAgent();

}  // namespace platform
