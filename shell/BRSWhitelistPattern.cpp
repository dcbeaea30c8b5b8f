#include "shell/BRSWhitelistPattern.h"

#include <cctype>
#include <limits>

#include "platform/core/Format.h"

namespace {

// The leading integer of text, as a text's integer value is read: blanks, an optional sign, then
// digits; 0 when there are none; saturated at the limits of long.
long integerValue(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long value = 0;
    constexpr long max = std::numeric_limits<long>::max();
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        int digit = text[i] - '0';
        if (value > (max - digit) / 10) return negative ? std::numeric_limits<long>::min() : max;
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

}  // namespace

std::string BRSWhitelistPattern::regexFromPattern(std::string_view pattern, bool allowWildcards) {
    std::string regex = platform::Regex::escape(pattern);
    if (allowWildcards) {
        std::string replaced;
        replaced.reserve(regex.size());
        for (std::size_t i = 0; i < regex.size(); ++i) {
            if (regex.compare(i, 2, "\\*") == 0) {
                replaced += ".*";
                ++i;
            } else {
                replaced += regex[i];
            }
        }
        regex = std::move(replaced);
        // "folder/*" should also match "folder" itself.
        if (regex.ends_with("\\/.*")) {
            regex.resize(regex.size() - 4);
            regex = platform::format("%@(\\/.*)?", regex);
        }
    }
    return platform::format("%@$", regex);
}

BRSWhitelistPattern::Component BRSWhitelistPattern::component(std::string_view source, bool caseInsensitive) {
    // A failed compile closes the component rather than opening it to everything.
    return Component{false, platform::Regex::compile(source, {.caseInsensitive = caseInsensitive})};
}

BRSWhitelistPattern::BRSWhitelistPattern(const std::optional<std::string>& scheme, const std::optional<std::string>& host,
                                         const std::optional<std::string>& port, const std::optional<std::string>& path) {
    if (scheme && *scheme != "*") scheme_ = component(regexFromPattern(*scheme, false), true);

    if (host && *host != "*") {
        if (host->starts_with("*.")) {
            std::string domain = regexFromPattern(std::string_view(*host).substr(2), false);
            host_ = component(platform::format("([a-z0-9.-]*\\.)?%@", domain), true);
        } else {
            host_ = component(regexFromPattern(*host, false), true);
        }
    }

    if (port && *port != "*") port_ = integerValue(*port);

    if (path && *path != "/*") path_ = component(regexFromPattern(*path, true), false);
}

bool BRSWhitelistPattern::Component::matches(std::optional<std::string_view> text) const {
    if (open) return true;
    return regex && text && regex->matchesAtStart(*text);
}

bool BRSWhitelistPattern::matches(const platform::Url& url) const {
    if (!scheme_.matches(url.scheme())) return false;
    if (!host_.matches(url.host())) return false;
    if (port_) {
        auto port = url.port();
        if (!port || *port != *port_) return false;
    }
    // Removing dot segments costs a copy, so only a closed path pays for it.
    return path_.open || path_.matches(platform::removeDotSegments(url.path()));
}
