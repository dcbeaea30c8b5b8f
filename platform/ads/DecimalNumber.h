#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A decimal number kept exactly as its digits: an optional minus sign, digits, and an optional
// fraction. Its description is the shortest plain form ("10", "2.5", "-0.25"): no exponent, no
// leading zeros, no trailing zeros after the point.
class DecimalNumber {
public:
    DecimalNumber() = default;  // zero
    // Text of the form [-]digits[.digits] (also ".5" and "5."); nullopt for anything else.
    [[nodiscard]] static std::optional<DecimalNumber> fromString(std::string_view text);

    const std::string& description() const { return description_; }
    bool operator==(const DecimalNumber&) const = default;

private:
    std::string description_ = "0";
};

}  // namespace platform
