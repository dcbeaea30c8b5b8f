#include "platform/ui/Geometry.h"

#include <cstdio>

namespace platform {
namespace {

std::string number(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

}  // namespace

std::string toString(const Point& point) { return "{" + number(point.x) + ", " + number(point.y) + "}"; }

std::string toString(const Size& size) { return "{" + number(size.width) + ", " + number(size.height) + "}"; }

std::string toString(const Rect& rect) { return "{" + toString(rect.origin) + ", " + toString(rect.size) + "}"; }

}  // namespace platform
