#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Url.h"
#include "shell/BRSWhitelistPattern.h"

// Decides whether a URL may be used, from entries such as "https://*.example.com/app/*",
// "example.com", "tel:*" or "*".
class BRSWhitelist {
public:
    using Patterns = std::vector<BRSWhitelistPattern>;
    using Schemes = std::set<std::string, std::less<>>;

    // Adds each entry in order.
    explicit BRSWhitelist(const std::vector<std::string>& entries);

    // Never refuses an entry: text the entry syntax does not take is ignored. After "*" nothing
    // changes any more.
    void addWhiteListEntry(std::string_view entry);

    // `scheme` is lower-cased by the caller. The web and ftp schemes are always allowed.
    bool schemeIsAllowed(std::string_view scheme) const;

    // Logs the rejection line when the URL is refused and logFailure is set.
    bool URLIsAllowed(const platform::Url& url, bool logFailure = true) const;

    std::string errorStringForURL(const platform::Url& url) const;

    // Four "."-separated parts, each "*" or a number from 0 to 255.
    static bool isIPv4Address(std::string_view text);

    // nullopt: every URL is allowed.
    const std::optional<Patterns>& whitelist() const { return whitelist_; }
    void setWhitelist(std::optional<Patterns> whitelist) { whitelist_ = std::move(whitelist); }
    // The schemes the entries name, as written; nullopt: every scheme is permitted.
    const std::optional<Schemes>& permittedSchemes() const { return permittedSchemes_; }
    void setPermittedSchemes(std::optional<Schemes> schemes) { permittedSchemes_ = std::move(schemes); }
    // A format with one "%@" for the URL's text.
    const std::string& whitelistRejectionFormatString() const { return whitelistRejectionFormatString_; }
    void setWhitelistRejectionFormatString(std::string format) { whitelistRejectionFormatString_ = std::move(format); }

private:
    std::optional<Patterns> whitelist_;
    std::optional<Schemes> permittedSchemes_;
    std::string whitelistRejectionFormatString_;
};
