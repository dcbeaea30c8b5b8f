#include "platform/ads/DecimalNumber.h"

#include <algorithm>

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
    if ((whole.empty() && fraction.empty()) || !digits(whole) || !digits(fraction)) return std::nullopt;
    while (!whole.empty() && whole.front() == '0') whole.remove_prefix(1);
    while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
    DecimalNumber number;
    number.description_ = whole.empty() ? "0" : std::string(whole);
    if (!fraction.empty()) number.description_ += "." + std::string(fraction);
    if (negative && number.description_ != "0") number.description_.insert(0, "-");
    return number;
}

}  // namespace platform
