#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/core/Log.h"

namespace fuzz {

// The input as text.
inline std::string_view text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Keeps the platform log off stderr for the whole run; each input starts with an empty capture so
// memory stays flat however many lines the code under test writes.
inline void quietLog() {
    static platform::LogCapture capture;
    capture.clear();
}

// A property every input must keep; a broken one is reported like a crash.
inline void require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace fuzz
