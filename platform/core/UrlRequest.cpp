/*
 * Gives UrlRequest header lookup and editing that ignore ASCII case: the map's ordering makes
 * names that differ only in letter case one key.
 */
#include "platform/core/UrlRequest.h"

#include <algorithm>

namespace platform {

bool HeaderNameLess::operator()(std::string_view a, std::string_view b) const {
    // Only A to Z are folded, so "Accept" and "ACCEPT" are the same key; every other byte compares
    // by its unsigned value.
    auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; };
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [&](char x, char y) {
        return lower(static_cast<unsigned char>(x)) < lower(static_cast<unsigned char>(y));
    });
}

std::optional<std::string> UrlRequest::valueForHttpHeaderField(std::string_view name) const {
    const auto it = headers.find(name);
    if (it == headers.end()) return std::nullopt;
    return it->second;
}

void UrlRequest::setValueForHttpHeaderField(std::optional<std::string> value, std::string_view name) {
    const auto it = headers.find(name);
    if (!value) {
        if (it != headers.end()) headers.erase(it);
    } else if (it != headers.end()) {
        // Replacing keeps the stored spelling: setting "Content-Type" over "content-type" changes
        // only the value.
        it->second = std::move(*value);
    } else {
        headers.emplace(std::string(name), std::move(*value));
    }
}

}  // namespace platform
