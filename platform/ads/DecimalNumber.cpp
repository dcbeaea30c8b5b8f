/*
 * Parses decimal text into its shortest plain description, keeping the digits exactly instead of
 * converting to a floating value.
 */
#include "platform/ads/DecimalNumber.h"

#include <algorithm>
#include <string>
#include <utility>

namespace platform {

std::optional<DecimalNumber> DecimalNumber::fromString(std::string_view text) {
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    const auto point = text.find('.');
    std::string_view whole = text.substr(0, point);
    std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    auto digits = [](std::string_view part) {
        return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // Rejects a lone sign or point and any non-digit, including '+', a second '.' and an exponent.
    if ((whole.empty() && fraction.empty()) || !digits(whole) || !digits(fraction)) return std::nullopt;
    while (!whole.empty() && whole.front() == '0') whole.remove_prefix(1);
    while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
    std::string description;
    // The sign is dropped when every digit was zero: "-0.0" gives "0", while "-007.50" gives
    // "-7.5".
    if (negative && !(whole.empty() && fraction.empty())) description += '-';
    if (whole.empty())
        description += '0';
    else
        description += whole;
    if (!fraction.empty()) {
        description += '.';
        description += fraction;
    }
    DecimalNumber number;
    number.description_ = std::move(description);
    return number;
}

}  // namespace platform
