#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The platform log. By default each message goes to stderr as one line with a time and process
// prefix. A capture (tests) receives the message part alone, one entry per logged message.
void log(std::string_view message);

// While alive, every logged message is appended to lines() (and not written to stderr).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const;
    bool contains(std::string_view line) const;      // an entry equal to line
    std::size_t count(std::string_view line) const;  // entries equal to line
    void clear();
};

}  // namespace platform
