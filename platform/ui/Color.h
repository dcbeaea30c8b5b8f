#pragma once

#include <optional>
#include <string_view>

namespace platform {

// A colour: red, green, blue and alpha, each in 0..1.
struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    static Color fromRGBA(double red, double green, double blue, double alpha) {
        return Color{red, green, blue, alpha};
    }

    // The platform's named colours by the name of their class operation without the "Color" suffix:
    // "black", "darkGray", "lightGray", "white", "gray", "red", "green", "blue", "cyan", "yellow",
    // "magenta", "orange", "purple", "brown", "clear". Any other name has no colour.
    static std::optional<Color> named(std::string_view name);

    bool operator==(const Color&) const = default;
};

}  // namespace platform
