#pragma once

#include <string>

namespace platform {

struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    double width = 0;
    double height = 0;
    bool operator==(const Size&) const = default;
};

struct Rect {
    Point origin;
    Size size;

    Rect() = default;
    Rect(Point o, Size s) : origin(o), size(s) {}
    Rect(double x, double y, double width, double height) : origin{x, y}, size{width, height} {}

    double x() const { return origin.x; }
    double y() const { return origin.y; }
    double width() const { return size.width; }
    double height() const { return size.height; }
    double maxX() const { return origin.x + size.width; }
    double maxY() const { return origin.y + size.height; }
    bool isZero() const { return *this == Rect{}; }

    bool operator==(const Rect&) const = default;
};

struct EdgeInsets {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;
    bool operator==(const EdgeInsets&) const = default;
};

// The platform's text forms: "{x, y}", "{w, h}", "{{x, y}, {w, h}}" (numbers in the shortest form: 20, 0.5).
std::string toString(const Point& point);
std::string toString(const Size& size);
std::string toString(const Rect& rect);

// Autoresizing mask bits: how a view follows its superview's size changes.
enum AutoresizingMask : unsigned {
    AutoresizingNone = 0,
    AutoresizingFlexibleLeftMargin = 1,
    AutoresizingFlexibleWidth = 2,
    AutoresizingFlexibleRightMargin = 4,
    AutoresizingFlexibleTopMargin = 8,
    AutoresizingFlexibleHeight = 16,
    AutoresizingFlexibleBottomMargin = 32,
};

// How a view's content fills its bounds (the platform's numbers; only the first is used here).
enum ContentMode : int {
    ContentModeScaleToFill = 0,
    ContentModeScaleAspectFit = 1,
    ContentModeScaleAspectFill = 2,
    ContentModeRedraw = 3,
};

// Interface orientations (numbers) and orientation masks (bit n set for orientation n).
enum InterfaceOrientation : int {
    InterfaceOrientationUnknown = 0,
    InterfaceOrientationPortrait = 1,
    InterfaceOrientationPortraitUpsideDown = 2,
    InterfaceOrientationLandscapeRight = 3,
    InterfaceOrientationLandscapeLeft = 4,
};

enum InterfaceOrientationMask : unsigned {
    InterfaceOrientationMaskPortrait = 1u << InterfaceOrientationPortrait,                      // 2
    InterfaceOrientationMaskPortraitUpsideDown = 1u << InterfaceOrientationPortraitUpsideDown,  // 4
    InterfaceOrientationMaskLandscapeRight = 1u << InterfaceOrientationLandscapeRight,          // 8
    InterfaceOrientationMaskLandscapeLeft = 1u << InterfaceOrientationLandscapeLeft,            // 16
    InterfaceOrientationMaskLandscape = 8u | 16u,                                               // 24
    InterfaceOrientationMaskAll = 2u | 4u | 8u | 16u,                                           // 30
    InterfaceOrientationMaskAllButUpsideDown = 2u | 8u | 16u,                                   // 26
};

}  // namespace platform
