/*
 * Writes each log message to stderr behind a local time stamp with milliseconds and the process
 * id, or, while a LogCapture exists, stores only the message in a list instead. One mutex guards
 * both the list pointer and the writing, so lines from different threads never interleave and a
 * capture sees every message logged after its constructor returns.
 */
#include "platform/core/Log.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <unistd.h>

namespace platform {
namespace {

std::mutex logMutex;
std::vector<std::string>* captured = nullptr;  // guarded by logMutex

}  // namespace

void log(std::string_view message) {
    std::lock_guard lock(logMutex);
    if (captured) {
        captured->emplace_back(message);
        return;
    }
    auto now = std::chrono::system_clock::now();
    std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // The milliseconds within the current second: 12007 ms since the epoch gives 7, printed as 007
    // by %03lld.
    auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    char prefix[96];
    const int length = std::snprintf(prefix, sizeof prefix, "%s.%03lld brisel[%d] ", stamp,
                                     static_cast<long long>(millis), static_cast<int>(getpid()));
    // One write per line (stderr is unbuffered); the message is written whole, whatever bytes it holds.
    std::string line;
    line.reserve(static_cast<std::size_t>(std::max(length, 0)) + message.size() + 1);
    // snprintf returns the length it wanted, which exceeds the buffer when the prefix was cut and
    // is negative on failure; the clamp keeps the copy within the characters actually written.
    line.append(prefix, static_cast<std::size_t>(std::clamp(length, 0, static_cast<int>(sizeof prefix) - 1)));
    line.append(message);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
}

LogCapture::LogCapture() {
    std::lock_guard lock(logMutex);
    captured = new std::vector<std::string>();
}

LogCapture::~LogCapture() {
    std::lock_guard lock(logMutex);
    delete captured;
    captured = nullptr;
}

std::vector<std::string> LogCapture::lines() const {
    std::lock_guard lock(logMutex);
    return captured ? *captured : std::vector<std::string>{};
}

bool LogCapture::contains(std::string_view line) const { return count(line) > 0; }

std::size_t LogCapture::count(std::string_view line) const {
    std::lock_guard lock(logMutex);
    if (!captured) return 0;
    // An entry must match whole; a substring does not count.
    return static_cast<std::size_t>(std::count(captured->begin(), captured->end(), line));
}

void LogCapture::clear() {
    std::lock_guard lock(logMutex);
    if (captured) captured->clear();
}

}  // namespace platform
