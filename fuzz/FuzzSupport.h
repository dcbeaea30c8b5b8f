#pragma once

#include <cstddef>
#include <cstdint>
#include <csignal>
#include <cstdlib>
#include <string_view>
#include <sys/resource.h>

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

// Caps every file the process writes at `bytes`: a write or truncation past it fails with EFBIG
// (the signal it would raise is ignored, so call it after the fuzzer has set its handlers: from
// the first input). Lets positions of any size reach the code under test while sparse files stay
// small enough to be read back whole.
inline void limitFileSize(rlim_t bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, bytes};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) std::abort();
}

// A property every input must keep; a broken one is reported like a crash.
inline void require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace fuzz
