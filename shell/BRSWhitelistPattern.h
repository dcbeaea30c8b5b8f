#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Regex.h"
#include "platform/core/Url.h"

// One rule of a whitelist: expressions for the scheme, host and path and a port number. A
// component left open (nil or "*", or "/*" for the path) matches anything.
class BRSWhitelistPattern {
public:
    // The expression source for one URL component: the text taken literally, "*" as ".*" when
    // wildcards are allowed (a trailing "/*" also matching the bare folder), anchored at the end.
    static std::string regexFromPattern(std::string_view pattern, bool allowWildcards);

    BRSWhitelistPattern(const std::optional<std::string>& scheme, const std::optional<std::string>& host,
                        const std::optional<std::string>& port, const std::optional<std::string>& path);

    // Checks scheme, host, port and path in that order. The path is compared with its dot
    // segments removed, so "/safe/../admin" counts as "/admin".
    bool matches(const platform::Url& url) const;

private:
    // An open component matches everything; a closed one whose expression failed to compile
    // matches nothing.
    struct Component {
        bool open = true;
        std::optional<platform::Regex> regex;

        bool matches(std::optional<std::string_view> text) const;
    };

    static Component component(std::string_view source, bool caseInsensitive);

    Component scheme_;
    Component host_;
    std::optional<long> port_;
    Component path_;
};
