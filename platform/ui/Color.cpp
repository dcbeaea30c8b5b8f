/*
 * Looks up a platform colour by name through a linear scan of a fixed fifteen-entry table.
 */
#include "platform/ui/Color.h"

#include <array>
#include <utility>

namespace platform {

std::optional<Color> Color::named(std::string_view name) {
    // Static, so the table is built on the first call only.
    static const std::array<std::pair<std::string_view, Color>, 15> table{{
        {"black", {0, 0, 0, 1}},
        {"darkGray", {1.0 / 3, 1.0 / 3, 1.0 / 3, 1}},
        {"lightGray", {2.0 / 3, 2.0 / 3, 2.0 / 3, 1}},
        {"white", {1, 1, 1, 1}},
        {"gray", {0.5, 0.5, 0.5, 1}},
        {"red", {1, 0, 0, 1}},
        {"green", {0, 1, 0, 1}},
        {"blue", {0, 0, 1, 1}},
        {"cyan", {0, 1, 1, 1}},
        {"yellow", {1, 1, 0, 1}},
        {"magenta", {1, 0, 1, 1}},
        {"orange", {1, 0.5, 0, 1}},
        {"purple", {0.5, 0, 0.5, 1}},
        {"brown", {0.6, 0.4, 0.2, 1}},
        {"clear", {0, 0, 0, 0}},
    }};
    for (const auto& [key, color] : table) {
        // The comparison is exact and case-sensitive, so "Red" or "red " finds nothing and returns
        // nullopt.
        if (key == name) return color;
    }
    return std::nullopt;
}

}  // namespace platform
