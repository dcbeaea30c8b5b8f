/*
 * Decides whether a URL falls under one whitelist rule. The constructor does the parsing once: it
 * lower-cases the scheme and host, reads the port as an integer, and splits the path at each "*"
 * into Pieces whose search tables are built up front. A Subject lower-cases a URL's scheme and
 * host and decodes its path only on first use, so one Subject can be tested against many patterns.
 * matches returns false at the first component that differs, so the path is decoded only when
 * scheme, host and port all agree.
 */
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
    // Only one sign is taken, so "+-5" reads as 0.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long value = 0;
    constexpr long max = std::numeric_limits<long>::max();
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        int digit = text[i] - '0';
        // A negative number saturates at min, which also covers the one magnitude, one above max,
        // that a negative long can hold.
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
    // Without a host in the URL, host_ stays nullopt, and any pattern that names a host rejects
    // it.
    if (auto host = url.host()) host_ = asciiLowercase(*host);
}

BRSWhitelistPattern::Subject::Subject(const Subject& other, std::string scheme)
    : scheme_(std::move(scheme)), host_(other.host_), pathSource_(other.pathSource_ ? other.pathSource_ : &other) {}

const std::string& BRSWhitelistPattern::Subject::path() const {
    if (pathSource_) return pathSource_->path();
    if (!path_) {
        auto decoded = platform::percentDecode(platform::removeEncodedDotSegments(encodedPath_));
        path_ = decoded ? std::move(*decoded) : std::string();
        // "/a/" becomes "/a", but "/" stays as it is.
        if (path_->size() > 1 && path_->back() == '/') path_->pop_back();
    }
    return *path_;
}

BRSWhitelistPattern::Piece::Piece(std::string_view literal) : text(literal), border(literal.size(), 0) {
    // Builds the failure table. For "abab" the border is [0,0,1,2]: at i=2 "a" extends to length
    // 1, and at i=3 "b" extends to length 2.
    for (std::size_t i = 1, length = 0; i < text.size(); ++i) {
        while (length > 0 && text[i] != text[length]) length = border[length - 1];
        if (text[i] == text[length]) ++length;
        border[i] = length;
    }
}

std::size_t BRSWhitelistPattern::Piece::findIn(std::string_view haystack) const {
    // An empty piece, as between the stars of "**", matches at 0 and consumes nothing.
    if (text.empty()) return 0;
    for (std::size_t i = 0, matched = 0; i < haystack.size(); ++i) {
        while (matched > 0 && haystack[i] != text[matched]) matched = border[matched - 1];
        // matched equals text.size() at this point, so the result is the index where the match
        // starts.
        if (haystack[i] == text[matched] && ++matched == text.size()) return i + 1 - matched;
    }
    return std::string_view::npos;
}

// Leftmost matching of each piece is enough: a "*" before a piece can take whatever an earlier
// match of that piece would have left, so no choice ever needs undoing. Each search starts where
// the last one ended and runs in linear time, so a match reads the text a bounded number of times.
bool BRSWhitelistPattern::Glob::matches(std::string_view text) const {
    const std::string& first = pieces.front().text;
    if (pieces.size() == 1) return text == first;
    const std::string& last = pieces.back().text;
    // The first and last pieces may not overlap, so "a*a" rejects "a" because 1 < 2.
    if (text.size() < first.size() + last.size() || !text.starts_with(first) || !text.ends_with(last)) return false;
    std::string_view middle = text.substr(first.size(), text.size() - first.size() - last.size());
    for (std::size_t i = 1; i + 1 < pieces.size(); ++i) {
        const auto at = pieces[i].findIn(middle);
        if (at == std::string_view::npos) return false;
        // The next piece is searched only after this match, which keeps the pieces in order.
        middle.remove_prefix(at + pieces[i].text.size());
    }
    return true;
}

BRSWhitelistPattern::BRSWhitelistPattern(const std::optional<std::string>& scheme, const std::optional<std::string>& host,
                                         const std::optional<std::string>& port, const std::optional<std::string>& path) {
    if (scheme && *scheme != "*") scheme_ = asciiLowercase(*scheme);

    if (host && *host != "*") {
        // Only a leading "*." enables subdomains. A "*" anywhere else in the host is kept as
        // literal text.
        subdomains_ = host->starts_with("*.");
        host_ = asciiLowercase(subdomains_ ? std::string_view(*host).substr(2) : std::string_view(*host));
    }

    // Port text without digits reads as 0.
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
        const auto count = glob.pieces.size();
        if (count > 1 && glob.pieces.back().text.empty() && glob.pieces[count - 2].text.ends_with('/')) {
            Glob folder;
            folder.pieces.assign(glob.pieces.begin(), glob.pieces.end() - 2);
            const std::string& beforeStar = glob.pieces[count - 2].text;
            folder.pieces.emplace_back(std::string_view(beforeStar).substr(0, beforeStar.size() - 1));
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
        // An exact match is accepted even with subdomains_, so "*.example.com" also matches
        // "example.com".
        if (*host != *host_) {
            // "*.example.com": any run of letters, digits, "." and "-" ending in "." before the domain.
            if (!subdomains_ || host->size() <= host_->size() || !host->ends_with(*host_)) return false;
            const std::string_view prefix = std::string_view(*host).substr(0, host->size() - host_->size());
            // "badexample.com" fails because its prefix "bad" does not end in ".".
            // "a.b.example.com" passes.
            if (prefix.back() != '.') return false;
            for (char c : prefix) {
                if (!isSubdomainCharacter(c)) return false;
            }
        }
    }
    if (port_) {
        auto port = subject.port();
        // A URL without an explicit port is rejected whenever the pattern names one.
        if (!port || *port != *port_) return false;
    }
    if (!path_) return true;
    const std::string& path = subject.path();
    return path_->matches(path) || (folder_ && folder_->matches(path));
}
