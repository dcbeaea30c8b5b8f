#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The platform's number formatter in its plain decimal style for a locale ("en_US", "de_DE"):
// reads the whole text as one number (with the locale's decimal and grouping marks, an optional
// sign, decimal fractions allowed); nullopt when the text is no such number.
[[nodiscard]] std::optional<double> parseDecimalNumber(std::string_view text, const std::string& localeIdentifier);

}  // namespace platform
