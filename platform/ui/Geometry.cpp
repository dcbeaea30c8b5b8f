/*
 * Formats points, sizes and rects as the platform's brace text, nesting the pair form so that a
 * rect prints as {{x, y}, {w, h}}.
 */
#include "platform/ui/Geometry.h"

#include <cstdio>

namespace platform {
namespace {

std::string number(double value) {
    char buffer[32];
    // %g drops trailing zeros, so 20 prints 20 and 0.5 prints 0.5, and it keeps six significant
    // digits, so 1234567 prints 1.23457e+06.
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

// "{<first>, <second>}", built by appending.
std::string pair(const std::string& first, const std::string& second) {
    std::string text;
    // Four extra characters cover the braces, the comma and the space.
    text.reserve(first.size() + second.size() + 4);
    text += '{';
    text += first;
    text += ", ";
    text += second;
    text += '}';
    return text;
}

}  // namespace

std::string toString(const Point& point) { return pair(number(point.x), number(point.y)); }

std::string toString(const Size& size) { return pair(number(size.width), number(size.height)); }

std::string toString(const Rect& rect) { return pair(toString(rect.origin), toString(rect.size)); }

}  // namespace platform
