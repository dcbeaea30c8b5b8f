/*
 * Formats printf-style text from a list of typed arguments. formatArgs walks the format, reads
 * each conversion's flags, width and precision, and skips length modifiers. Each conversion takes
 * the next argument and converts it to the kind it needs: text for %s and %@, long long for
 * integers, double for floating point. Numeric conversions are handed to snprintf with a rebuilt
 * spec.
 */
#include "platform/core/Format.h"

#include <cctype>
#include <cstdio>

namespace platform {
namespace {

std::string describe(const FormatArg::Value& value) {
    struct Visitor {
        std::string operator()(std::monostate) const { return "(null)"; }
        std::string operator()(const std::string& s) const { return s; }
        std::string operator()(long long v) const { return std::to_string(v); }
        std::string operator()(unsigned long long v) const { return std::to_string(v); }
        std::string operator()(double v) const {
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "%.17g", v);
            return buffer;
        }
    };
    return std::visit(Visitor{}, value);
}

// A double is truncated toward zero (3.9 gives 3); text and an absent value give 0.
long long asInteger(const FormatArg::Value& value) {
    if (auto* v = std::get_if<long long>(&value)) return *v;
    if (auto* v = std::get_if<unsigned long long>(&value)) return static_cast<long long>(*v);
    if (auto* v = std::get_if<double>(&value)) return static_cast<long long>(*v);
    return 0;
}

// Text and an absent value give 0.0.
double asDouble(const FormatArg::Value& value) {
    if (auto* v = std::get_if<double>(&value)) return *v;
    if (auto* v = std::get_if<long long>(&value)) return static_cast<double>(*v);
    if (auto* v = std::get_if<unsigned long long>(&value)) return static_cast<double>(*v);
    return 0.0;
}

}  // namespace

std::string formatArgs(std::string_view format, const FormatArg* args, std::size_t count) {
    std::string out;
    out.reserve(format.size() + 32);
    std::size_t next = 0;
    // Once past count this yields an empty value, so extra conversions print "(null)" or 0.
    auto take = [&]() -> FormatArg::Value { return next < count ? args[next++].value() : FormatArg::Value{}; };

    for (std::size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        // A '%' as the last character is copied literally.
        if (c != '%' || i + 1 >= format.size()) {
            out += c;
            continue;
        }
        // Collect flags, width and precision.
        std::size_t j = i + 1;
        while (j < format.size() && std::string_view("-+ #0").find(format[j]) != std::string_view::npos) ++j;
        while (j < format.size() && (std::isdigit(static_cast<unsigned char>(format[j])) || format[j] == '.')) ++j;
        // The spec holds '%' with flags, width and precision, for example "%5" from "%5ld", which
        // later becomes "%5lld".
        std::string spec(format.substr(i, j - i));
        // Length modifiers are accepted and ignored: every integer is formatted as long long.
        while (j < format.size() && (format[j] == 'l' || format[j] == 'h' || format[j] == 'z' || format[j] == 'q')) ++j;
        // A conversion cut off by the end of the format is copied verbatim.
        if (j >= format.size()) {
            out.append(format.substr(i));
            break;
        }
        char conversion = format[j];
        char buffer[128];
        switch (conversion) {
            case '%': out += '%'; break;
            case '@':
            // Width and precision are ignored here; numbers are printed in decimal.
            case 's': out += describe(take()); break;
            case 'd':
            case 'i':
                std::snprintf(buffer, sizeof buffer, (spec + "lld").c_str(), asInteger(take()));
                out += buffer;
                break;
            case 'u':
            case 'x':
            case 'X':
                // "%x" becomes "%llx", so -1 prints as ffffffffffffffff.
                std::snprintf(buffer, sizeof buffer, (spec + "ll" + conversion).c_str(),
                              static_cast<unsigned long long>(asInteger(take())));
                out += buffer;
                break;
            case 'f':
            case 'g':
            case 'e':
                // For example "%.2f" with the integer 3 gives "3.00".
                std::snprintf(buffer, sizeof buffer, (spec + conversion).c_str(), asDouble(take()));
                out += buffer;
                break;
            // An unknown conversion is copied literally and takes no argument.
            default: out.append(format.substr(i, j - i + 1)); break;
        }
        i = j;
    }
    return out;
}

}  // namespace platform
