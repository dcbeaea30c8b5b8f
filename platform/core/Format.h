#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace platform {

// One argument of format(): an object (text, or absent: printed as "(null)") or a number.
class FormatArg {
public:
    using Value = std::variant<std::monostate, std::string, long long, unsigned long long, double>;

    FormatArg(std::nullptr_t) {}
    FormatArg(std::nullopt_t) {}
    FormatArg(const char* text) { if (text) value_ = std::string(text); }
    FormatArg(std::string_view text) : value_(std::string(text)) {}
    FormatArg(const std::string& text) : value_(text) {}
    FormatArg(const std::optional<std::string>& text) { if (text) value_ = *text; }
    FormatArg(bool v) : value_(static_cast<long long>(v)) {}
    FormatArg(int v) : value_(static_cast<long long>(v)) {}
    FormatArg(long v) : value_(static_cast<long long>(v)) {}
    FormatArg(long long v) : value_(v) {}
    FormatArg(unsigned v) : value_(static_cast<unsigned long long>(v)) {}
    FormatArg(unsigned long v) : value_(static_cast<unsigned long long>(v)) {}
    FormatArg(unsigned long long v) : value_(v) {}
    FormatArg(float v) : value_(static_cast<double>(v)) {}
    FormatArg(double v) : value_(v) {}

    const Value& value() const { return value_; }

private:
    Value value_;
};

// printf-style formatting for the system's fixed texts. Conversions: %@ (object: text as it is,
// numbers in decimal, absent as "(null)"), %d %i %u %ld %lu %lld %llu %x (integers), %f %g %e with
// optional flags, width and precision (doubles), %s (text), %%. The format is always a literal of
// the system's own: never pass outside text as the format.
std::string formatArgs(std::string_view format, const FormatArg* args, std::size_t count);

template <typename... Args>
std::string format(std::string_view fmt, const Args&... args) {
    const FormatArg list[] = {FormatArg(args)..., FormatArg(nullptr)};
    return formatArgs(fmt, list, sizeof...(Args));
}

}  // namespace platform
