/*
 * Tests BRSWhitelist, which decides from a list of entry patterns whether a URL or scheme may be
 * used and logs a formatted rejection line when it refuses. Most tests go through expectCases,
 * which builds a fresh whitelist per case, captures the log only around the check, and requires
 * exactly one rejection line for a refused URL and none for an allowed one. The cases cover host
 * and wildcard-domain entries, folder paths and ports, dot segments in paths, schemes without a
 * host, the scheme set, the lone star, the probe scheme, the rejection format, wildcard matching
 * time, and IPv4 recognition.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/Url.h"
#include "shell/BRSWhitelist.h"

using platform::LogCapture;
using platform::Url;

namespace {

Url url(const std::string& text) {
    auto parsed = Url::parse(text);
    EXPECT_TRUE(parsed) << "test URL does not parse: " << text;
    // A URL that fails to parse fails the test and is replaced by invalid:, so the remaining
    // checks still run.
    return parsed ? *parsed : *Url::parse("invalid:");
}

// The rejection line under the default format, with the URL text put in place of %@.
std::string rejection(const std::string& text) { return "ERROR whitelist rejection: url='" + text + "'"; }

struct Case {
    std::vector<std::string> entries;
    std::string url;
    bool allowed;
};

void expectCases(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        // Labels failures with the first entry and the URL so a case can be found in the table.
        SCOPED_TRACE((c.entries.empty() ? std::string("(no entries)") : c.entries.front()) + " <- " + c.url);
        BRSWhitelist whitelist(c.entries);
        // Created after the whitelist, so lines logged while building it are not counted.
        LogCapture log;
        EXPECT_EQ(whitelist.URLIsAllowed(url(c.url)), c.allowed);
        // A refusal logs exactly one line; an allowed URL logs nothing.
        EXPECT_EQ(log.lines(), c.allowed ? std::vector<std::string>{} : std::vector<std::string>{rejection(c.url)});
    }
}

}  // namespace

TEST(WhitelistTest, HostsAndDomains) {
    // A bare host allows http and https on any port and path with a case-insensitive host, but not
    // ftp, subdomains or longer hosts; *. also matches the domain itself and any depth of
    // subdomain; a scheme in the entry restricts to that scheme, matched without regard to case;
    // no entries allow nothing.
    expectCases({
        {{"example.com"}, "http://example.com/page", true},
        {{"example.com"}, "https://EXAMPLE.COM", true},
        {{"example.com"}, "http://example.com:8080/any?q=1", true},
        {{"example.com"}, "ftp://example.com/file", false},  // scheme allowed, but no ftp pattern
        {{"example.com"}, "http://www.example.com/", false},
        {{"example.com"}, "http://example.com.evil.net/", false},
        {{"*.example.com"}, "http://example.com/", true},
        {{"*.example.com"}, "https://a.b-c.example.com/x", true},
        {{"*.example.com"}, "https://WWW.Example.Com/", true},
        {{"*.example.com"}, "http://notexample.com/", false},
        {{"*.example.com"}, "http://example.com.evil.net/", false},
        {{"https://example.com"}, "http://example.com/", false},
        {{"HTTP://example.com"}, "http://example.com/", true},
        {{}, "http://example.com/", false},
    });
}

TEST(WhitelistTest, FolderPathsAndPorts) {
    expectCases({
        {{"https://example.com/app/*"}, "https://example.com/app", true},
        {{"https://example.com/app/*"}, "https://example.com/app/", true},
        {{"https://example.com/app/*"}, "https://example.com/app/a/b.html?x#y", true},
        {{"https://example.com/app/*"}, "https://example.com/application", false},
        {{"https://example.com/app/*"}, "https://example.com/ap", false},
        {{"https://example.com/app/*"}, "https://example.com/App/", false},  // paths are case-sensitive
        {{"https://example.com/a*c"}, "https://example.com/abbbc", true},
        {{"https://example.com/index.html"}, "https://example.com/indexhhtml", false},
        {{"http://example.com:8080"}, "http://example.com:8080/x", true},
        {{"http://example.com:8080"}, "http://example.com/x", false},  // no default ports
        {{"http://example.com:8080"}, "http://example.com:80/x", false},
        {{"example.com:*"}, "https://example.com:1/", true},
    });
}

TEST(WhitelistTest, PathIsComparedWithoutDotSegments) {
    // The URL path is resolved before matching, with %2E counting as a dot but %2F not as a slash:
    // /other/%2e%2E/safe/%2E/page resolves to /safe/page and passes, while %2e%2e%2e is three
    // dots, not a dot segment.
    expectCases({
        {{"https://example.com/safe/*"}, "https://example.com/safe/../admin", false},
        // "..%2F..%2Fadmin" is one segment to the web engine, which asks for it below "/safe/".
        {{"https://example.com/safe/*"}, "https://example.com/safe/..%2F..%2Fadmin", true},
        {{"https://example.com/safe/*"}, "https://example.com/other/..%2Fsafe/page", false},
        // Escaped dots make dot segments as the engine reads them.
        {{"https://example.com/safe/*"}, "https://example.com/safe/%2E%2E/admin", false},
        {{"https://example.com/safe/*"}, "https://example.com/safe/.%2e/admin", false},
        {{"https://example.com/safe/*"}, "https://example.com/safe/%2e./admin", false},
        {{"https://example.com/safe/*"}, "https://example.com/other/%2e%2E/safe/%2E/page", true},
        {{"https://example.com/safe/*"}, "https://example.com/safe/%2e%2e%2e/page", true},
        {{"https://example.com/safe/*"}, "https://example.com/safe/./page", true},
        {{"https://example.com/safe/*"}, "https://example.com/safe/a/../page", true},
        {{"https://example.com/safe/*"}, "https://example.com/other/../safe/page", true},
        // The probe for web schemes goes through the same path rule.
        {{"brs-default-scheme://example.com/safe/*"}, "http://example.com/safe/../admin", false},
    });
}

TEST(WhitelistTest, SchemesWithoutHost) {
    expectCases({
        {{"file://"}, "file:///var/app/www/index.html", true},
        {{"file://"}, "file://server/share/x", true},
        {{"file://"}, "http://example.com/", false},
        {{"content:"}, "content://media/external/1", true},
        {{"tel:*"}, "tel:+123", true},
        {{"tel:*"}, "sms:+123", false},
        {{"mailto:*"}, "MAILTO:someone@example.com", true},
    });
}

TEST(WhitelistTest, SchemeSetKeepsTheEntryTextButURLSchemesAreLowerCased) {
    // permittedSchemes keeps Myapp as written in the entry, while URL schemes are lower-cased
    // before matching, so neither myapp nor Myapp URLs pass.
    BRSWhitelist whitelist({"Myapp://*", "example.com", "tel:*"});
    EXPECT_EQ(whitelist.permittedSchemes(), BRSWhitelist::Schemes({"Myapp", "tel"}));
    EXPECT_EQ(whitelist.whitelist()->size(), 4u);
    LogCapture log;
    EXPECT_FALSE(whitelist.URLIsAllowed(url("myapp://x")));
    EXPECT_FALSE(whitelist.URLIsAllowed(url("Myapp://x")));
    EXPECT_TRUE(whitelist.schemeIsAllowed("Myapp"));
    // schemeIsAllowed compares exactly against the set, while http, https, ftp and ftps are always
    // allowed.
    EXPECT_FALSE(whitelist.schemeIsAllowed("myapp"));
    for (const char* scheme : {"http", "https", "ftp", "ftps"}) EXPECT_TRUE(whitelist.schemeIsAllowed(scheme));
    EXPECT_EQ(log.lines(), (std::vector<std::string>{rejection("myapp://x"), rejection("Myapp://x")}));
}

TEST(WhitelistTest, StarAloneAllowsEverythingAndEndsTheList) {
    LogCapture log;
    // A lone star logs once, sets both the pattern list and the scheme set to nullopt, and ends
    // the list: later entries, another star included, add nothing and log nothing.
    BRSWhitelist whitelist({"example.com", "*", "other.org"});
    EXPECT_EQ(log.lines(), std::vector<std::string>{"Unlimited access to network resources"});
    whitelist.addWhiteListEntry("*");
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_FALSE(whitelist.whitelist().has_value());
    EXPECT_FALSE(whitelist.permittedSchemes().has_value());
    for (const char* text : {"http://anything.net/x", "weird-scheme:whatever", "file:///x", "tel:1"}) {
        EXPECT_TRUE(whitelist.URLIsAllowed(url(text))) << text;
        EXPECT_TRUE(whitelist.schemeIsAllowed(text));
    }
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST(WhitelistTest, SchemeWildcardOpensEverySchemeForThatHost) {
    // A scheme wildcard drops the scheme set, so any scheme passes for that host, while sms:1
    // still fails to match any pattern.
    BRSWhitelist whitelist({"tel:*", "*://example.com/*"});
    EXPECT_FALSE(whitelist.permittedSchemes().has_value());
    LogCapture log;
    EXPECT_TRUE(whitelist.URLIsAllowed(url("anything://example.com/x")));
    EXPECT_FALSE(whitelist.URLIsAllowed(url("sms:1"), false));
    EXPECT_TRUE(log.lines().empty());
}

TEST(WhitelistTest, EmptyEntryAllowsAnyWebURL) {
    // An empty entry gives two patterns and no schemes, admitting http and https for any host,
    // port and path, but not ftp.
    BRSWhitelist whitelist({""});
    EXPECT_EQ(whitelist.whitelist()->size(), 2u);
    EXPECT_TRUE(whitelist.permittedSchemes()->empty());
    LogCapture log;
    EXPECT_TRUE(whitelist.URLIsAllowed(url("http://a.b:99/x/y?z")));
    EXPECT_TRUE(whitelist.URLIsAllowed(url("https://c.d")));
    EXPECT_FALSE(whitelist.URLIsAllowed(url("ftp://a.b/")));
    EXPECT_EQ(log.lines(), std::vector<std::string>{rejection("ftp://a.b/")});
}

TEST(WhitelistTest, LoggingOffLogsNothing) {
    BRSWhitelist whitelist({"example.com"});
    LogCapture log;
    // Passing false as the second argument suppresses the rejection line.
    EXPECT_FALSE(whitelist.URLIsAllowed(url("http://evil.net/"), false));
    EXPECT_FALSE(whitelist.URLIsAllowed(url("tel:1"), false));
    EXPECT_TRUE(log.lines().empty());
}

TEST(WhitelistTest, ProbeEntryAllowsWebSchemesWithDecodedPathEncodedOnce) {
    // The probe entry admits web schemes, including ftp, on any port; an entry path written with
    // %20 matches a URL path carrying %2520, not one carrying %20, and non-web schemes such as
    // mailto are refused.
    BRSWhitelist whitelist({"brs-default-scheme://example.com/a%20b"});
    LogCapture log;
    EXPECT_TRUE(whitelist.URLIsAllowed(url("ftp://example.com/a%2520b")));
    EXPECT_TRUE(whitelist.URLIsAllowed(url("https://example.com:444/a%2520b?q")));
    EXPECT_FALSE(whitelist.URLIsAllowed(url("http://example.com/a%20b"), false));
    EXPECT_FALSE(whitelist.URLIsAllowed(url("mailto:x@example.com"), false));
    EXPECT_TRUE(log.lines().empty());
}

TEST(WhitelistTest, RejectionText) {
    BRSWhitelist whitelist({});
    // Percent signs in the URL are inserted literally, not read as format codes; a replaced format
    // applies to later rejections.
    EXPECT_EQ(whitelist.whitelistRejectionFormatString(), "ERROR whitelist rejection: url='%@'");
    EXPECT_EQ(whitelist.errorStringForURL(url("http://x.y/%25d%25@?a=%25s")), rejection("http://x.y/%25d%25@?a=%25s"));
    whitelist.setWhitelistRejectionFormatString("refused %@");
    LogCapture log;
    EXPECT_FALSE(whitelist.URLIsAllowed(url("http://x.y/")));
    EXPECT_EQ(log.lines(), std::vector<std::string>{"refused http://x.y/"});
}

TEST(WhitelistTest, WildcardsNeverBacktrack) {
    BRSWhitelist whitelist({"https://x.com/*a*a*a*a*a*a*b", "https://x.com/a*b*c*"});
    // A long literal between stars that almost matches at every place of a long path.
    BRSWhitelist longLiteral({"https://x.com/*" + std::string(255, 'a') + "b*"});
    // The fastest of five runs is kept so scheduler noise does not fail the timing; near-miss
    // paths must stay under 1 ms and 5 ms, so matching cost cannot grow through backtracking over
    // stars.
    auto fastest = [](const BRSWhitelist& list, const Url& subject) {
        auto best = std::chrono::nanoseconds::max();
        for (int i = 0; i < 5; ++i) {
            const auto start = std::chrono::steady_clock::now();
            EXPECT_FALSE(list.URLIsAllowed(subject, false));
            best = std::min(best, std::chrono::steady_clock::now() - start);
        }
        return best;
    };
    EXPECT_LT(fastest(whitelist, url("https://x.com/" + std::string(80, 'a'))), std::chrono::milliseconds(1));
    EXPECT_LT(fastest(longLiteral, url("https://x.com/" + std::string(8192, 'a'))), std::chrono::milliseconds(5));
    EXPECT_TRUE(longLiteral.URLIsAllowed(url("https://x.com/" + std::string(8192, 'a') + "b")));
    EXPECT_TRUE(whitelist.URLIsAllowed(url("https://x.com/" + std::string(80, 'a') + "b")));
    EXPECT_TRUE(whitelist.URLIsAllowed(url("https://x.com/abc")));
    EXPECT_FALSE(whitelist.URLIsAllowed(url("https://x.com/acb"), false));
}

// A piece found after a partial match that has to restart inside itself.
TEST(WhitelistTest, PiecesFoundAfterFalseStarts) {
    BRSWhitelist twoAs({"https://x.com/*aab*"});
    // In aaab, the partial match aa is followed by a rather than b, so the search must restart one
    // character on, inside the partial match, not after it.
    EXPECT_TRUE(twoAs.URLIsAllowed(url("https://x.com/aaab")));
    EXPECT_FALSE(twoAs.URLIsAllowed(url("https://x.com/abab"), false));
    BRSWhitelist repeated({"https://x.com/*abab*/end"});
    EXPECT_TRUE(repeated.URLIsAllowed(url("https://x.com/abaabab/end")));
    EXPECT_TRUE(repeated.URLIsAllowed(url("https://x.com/xabababx/end")));
    EXPECT_FALSE(repeated.URLIsAllowed(url("https://x.com/abaaba/end"), false));
    // With no trailing star after /end, any text after it is refused.
    EXPECT_FALSE(repeated.URLIsAllowed(url("https://x.com/abab/end/x"), false));
}

TEST(WhitelistTest, IPv4Addresses) {
    struct {
        std::string text;
        bool expected;
    } cases[] = {
        {"192.168.0.1", true}, {"0.0.0.0", true},    {"255.255.255.255", true}, {"10.*.*.1", true},
        {"010.1.1.1", true},   {"256.1.1.1", false}, {"1.2.3", false},          {"1.2.3.4.5", false},
        {"1..3.4", false},     {"a.b.c.d", false},   {"-1.2.3.4", false},       {"1.2.3.4 ", false},
        {"", false},           {"*.*.*.*", true},    {"1.2.3.1000", false},
    };
    for (const auto& c : cases) EXPECT_EQ(BRSWhitelist::isIPv4Address(c.text), c.expected) << c.text;
}
