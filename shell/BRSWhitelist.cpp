#include "shell/BRSWhitelist.h"

#include <algorithm>
#include <array>

#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/core/Regex.h"

namespace {

constexpr std::string_view kDefaultRejectionFormat = "ERROR whitelist rejection: url='%@'";
// The scheme of the probe that tests a web URL's host and path alone.
constexpr std::string_view kProbeScheme = "brs-default-scheme";
constexpr std::array<std::string_view, 4> kAlwaysAllowedSchemes = {"http", "https", "ftp", "ftps"};

bool isAlwaysAllowed(std::string_view scheme) {
    return std::find(kAlwaysAllowedSchemes.begin(), kAlwaysAllowedSchemes.end(), scheme) != kAlwaysAllowedSchemes.end();
}

// Entry syntax: [scheme ":" up to two "/"] [host] [":" port] ["/" path]. Every part is optional,
// so every entry matches. Groups: 2 scheme, 3 host, 7 port, 8 path.
const platform::Regex& entryExpression() {
    static const platform::Regex expression =
        *platform::Regex::compile("^((\\*|[A-Za-z-]+):/?/?)?(((\\*\\.)?[^*/:]+)|\\*)?(:(\\d+))?(/.*)?");
    return expression;
}

// A whole number from 0 to 255 written in decimal digits ("007" reads as 7).
bool isOctet(std::string_view part) {
    if (part.empty() || !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
    part.remove_prefix(std::min(part.find_first_not_of('0'), part.size() - 1));
    if (part.size() > 3) return false;
    int value = 0;
    for (char c : part) value = value * 10 + (c - '0');
    return value <= 255;
}

}  // namespace

BRSWhitelist::BRSWhitelist(const std::vector<std::string>& entries)
    : whitelist_(Patterns{}), permittedSchemes_(Schemes{}), whitelistRejectionFormatString_(kDefaultRejectionFormat) {
    for (const auto& entry : entries) addWhiteListEntry(entry);
}

void BRSWhitelist::addWhiteListEntry(std::string_view entry) {
    if (!whitelist_) return;

    if (entry == "*") {
        platform::log("Unlimited access to network resources");
        whitelist_.reset();
        permittedSchemes_.reset();
        return;
    }

    auto match = entryExpression().matchAtStart(entry);
    if (!match) return;  // cannot happen: the expression takes the empty text
    const auto& scheme = match->group(2);
    std::optional<std::string> host = match->group(3);
    const auto& port = match->group(7);
    const auto& path = match->group(8);

    if ((scheme == "file" || scheme == "content") && !host) host = "*";

    if (scheme) {
        whitelist_->emplace_back(scheme, host, port, path);
    } else {
        whitelist_->emplace_back(std::string("http"), host, port, path);
        whitelist_->emplace_back(std::string("https"), host, port, path);
    }

    if (permittedSchemes_ && scheme) {
        if (*scheme == "*") {
            permittedSchemes_.reset();
        } else {
            permittedSchemes_->insert(*scheme);
        }
    }
}

bool BRSWhitelist::schemeIsAllowed(std::string_view scheme) const {
    if (isAlwaysAllowed(scheme)) return true;
    return !permittedSchemes_ || permittedSchemes_->contains(scheme);
}

bool BRSWhitelist::URLIsAllowed(const platform::Url& url, bool logFailure) const {
    if (!whitelist_) return true;

    const BRSWhitelistPattern::Subject subject(url);
    if (schemeIsAllowed(subject.scheme())) {
        auto anyMatches = [this](const BRSWhitelistPattern::Subject& candidate) {
            return std::any_of(whitelist_->begin(), whitelist_->end(),
                               [&candidate](const BRSWhitelistPattern& pattern) { return pattern.matches(candidate); });
        };
        // The probe (host and path alone) can match only patterns without a scheme of their own,
        // and passes the scheme test only when the set allows its scheme.
        if (isAlwaysAllowed(subject.scheme()) && schemeIsAllowed(kProbeScheme) &&
            anyMatches(BRSWhitelistPattern::Subject(subject, std::string(kProbeScheme)))) {
            return true;
        }
        if (anyMatches(subject)) return true;
    }

    if (logFailure) platform::log(errorStringForURL(url));
    return false;
}

std::string BRSWhitelist::errorStringForURL(const platform::Url& url) const {
    return platform::format(whitelistRejectionFormatString_, url.absoluteString());
}

bool BRSWhitelist::isIPv4Address(std::string_view text) {
    int parts = 0;
    for (std::size_t start = 0;; ++parts) {
        std::size_t dot = text.find('.', start);
        std::string_view part = text.substr(start, dot == std::string_view::npos ? dot : dot - start);
        if (part != "*" && !isOctet(part)) return false;
        if (dot == std::string_view::npos) return parts + 1 == 4;
        start = dot + 1;
    }
}
