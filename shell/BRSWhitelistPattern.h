#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Url.h"

// One rule of a whitelist: a scheme, a host, a port number and a path. A component left open
// (nil or "*", or "/*" for the path) matches anything. Scheme and host are compared without
// regard to ASCII case; a host "*.example.com" also takes any subdomain; in the path each "*"
// stands for any run of characters and a trailing "/*" also takes the bare folder. Matching takes
// time linear in the URL's length: nothing backtracks.
class BRSWhitelistPattern {
public:
    // The parts of one URL that patterns compare, prepared once per decision.
    class Subject {
    public:
        explicit Subject(const platform::Url& url);
        // The same host and path under another scheme, without a port. Reads the path of other,
        // which must outlive it, so a decision decodes the path once.
        Subject(const Subject& other, std::string scheme);

        const std::string& scheme() const { return scheme_; }
        const std::optional<std::string>& host() const { return host_; }
        std::optional<int> port() const { return port_; }
        // The path as the web engine requests it: dot segments removed from the text as written
        // ("%2e" counting as "."), then decoded; a trailing "/" dropped; "" when it does not
        // decode. Worked out on first use.
        const std::string& path() const;

    private:
        std::string scheme_;               // lower-cased
        std::optional<std::string> host_;  // lower-cased
        std::optional<int> port_;
        std::string encodedPath_;
        mutable std::optional<std::string> path_;
        const Subject* pathSource_ = nullptr;  // the subject whose path this one shares
    };

    BRSWhitelistPattern(const std::optional<std::string>& scheme, const std::optional<std::string>& host,
                        const std::optional<std::string>& port, const std::optional<std::string>& path);

    // Checks scheme, host, port and path in that order.
    bool matches(const Subject& subject) const;
    bool matches(const platform::Url& url) const { return matches(Subject(url)); }

private:
    // A literal text with its table for a search in linear time (Knuth-Morris-Pratt).
    struct Piece {
        explicit Piece(std::string_view literal);
        // Where the text first appears in text, or npos.
        std::size_t findIn(std::string_view text) const;

        std::string text;
        std::vector<std::size_t> border;  // border[i]: the longest proper border of text[0..i]
    };

    // A path pattern: the literal texts between its "*"s.
    struct Glob {
        std::vector<Piece> pieces;  // one more than the number of "*"
        bool matches(std::string_view text) const;
    };

    std::optional<std::string> scheme_;  // lower-cased; nullopt: any
    std::optional<std::string> host_;    // lower-cased, without a leading "*."; nullopt: any
    bool subdomains_ = false;            // the host was written "*.<host>"
    std::optional<long> port_;
    std::optional<Glob> path_;           // nullopt: any
    std::optional<Glob> folder_;         // for "<folder>/*": the bare folder
};
