#include "shell/BRSWhitelistPattern.h"

#include <cctype>
#include <limits>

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

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string asciiLowercase(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = asciiLower(c);
    return lower;
}

bool isSubdomainCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

}  // namespace

BRSWhitelistPattern::Subject::Subject(const platform::Url& url)
    : scheme_(asciiLowercase(url.scheme().value_or(""))),
      port_(url.port()),
      encodedPath_(url.percentEncodedPath()) {
    if (auto host = url.host()) host_ = asciiLowercase(*host);
}

BRSWhitelistPattern::Subject::Subject(const Subject& other, std::string scheme) : Subject(other) {
    scheme_ = std::move(scheme);
    port_.reset();
}

const std::string& BRSWhitelistPattern::Subject::path() const {
    if (!path_) {
        auto decoded = platform::percentDecode(platform::removeEncodedDotSegments(encodedPath_));
        path_ = decoded ? std::move(*decoded) : std::string();
        if (path_->size() > 1 && path_->back() == '/') path_->pop_back();
    }
    return *path_;
}

// Leftmost matching of each piece is enough: a "*" before a piece can take whatever an earlier
// match of that piece would have left, so no choice ever needs undoing.
bool BRSWhitelistPattern::Glob::matches(std::string_view text) const {
    const std::string& first = pieces.front();
    if (pieces.size() == 1) return text == first;
    const std::string& last = pieces.back();
    if (text.size() < first.size() + last.size() || !text.starts_with(first) || !text.ends_with(last)) return false;
    std::string_view middle = text.substr(first.size(), text.size() - first.size() - last.size());
    for (std::size_t i = 1; i + 1 < pieces.size(); ++i) {
        const auto at = middle.find(pieces[i]);
        if (at == std::string_view::npos) return false;
        middle.remove_prefix(at + pieces[i].size());
    }
    return true;
}

BRSWhitelistPattern::BRSWhitelistPattern(const std::optional<std::string>& scheme, const std::optional<std::string>& host,
                                         const std::optional<std::string>& port, const std::optional<std::string>& path) {
    if (scheme && *scheme != "*") scheme_ = asciiLowercase(*scheme);

    if (host && *host != "*") {
        subdomains_ = host->starts_with("*.");
        host_ = asciiLowercase(subdomains_ ? std::string_view(*host).substr(2) : std::string_view(*host));
    }

    if (port && *port != "*") port_ = integerValue(*port);

    if (path && *path != "/*") {
        Glob glob;
        std::string_view rest = *path;
        for (auto star = rest.find('*'); star != std::string_view::npos; star = rest.find('*')) {
            glob.pieces.emplace_back(rest.substr(0, star));
            rest.remove_prefix(star + 1);
        }
        glob.pieces.emplace_back(rest);
        // "folder/*" also matches "folder" itself.
        if (glob.pieces.size() > 1 && glob.pieces.back().empty() && glob.pieces[glob.pieces.size() - 2].ends_with('/')) {
            Glob folder = glob;
            folder.pieces.pop_back();
            folder.pieces.back().pop_back();
            folder_ = std::move(folder);
        }
        path_ = std::move(glob);
    }
}

bool BRSWhitelistPattern::matches(const Subject& subject) const {
    if (scheme_ && subject.scheme() != *scheme_) return false;
    if (host_) {
        const auto& host = subject.host();
        if (!host) return false;
        if (*host != *host_) {
            // "*.example.com": any run of letters, digits, "." and "-" ending in "." before the domain.
            if (!subdomains_ || host->size() <= host_->size() || !host->ends_with(*host_)) return false;
            const std::string_view prefix = std::string_view(*host).substr(0, host->size() - host_->size());
            if (prefix.back() != '.') return false;
            for (char c : prefix) {
                if (!isSubdomainCharacter(c)) return false;
            }
        }
    }
    if (port_) {
        auto port = subject.port();
        if (!port || *port != *port_) return false;
    }
    if (!path_) return true;
    const std::string& path = subject.path();
    return path_->matches(path) || (folder_ && folder_->matches(path));
}
