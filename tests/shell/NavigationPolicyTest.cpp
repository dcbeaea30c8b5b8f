/*
 * Tests brsErrorPageAfterFailedLoad. The function always logs the failure message, then builds the
 * error page address with that message as its "error" query value, escaped in one of two ways. It
 * returns the address only when the page should actually be loaded. With path escaping, ";", "?"
 * and "#" become %3B, %3F and %23; with legacy escaping they stay raw, so "#1" becomes a fragment.
 * No address is returned for a cancelled load (-999), and none when the failed document is the
 * error page itself.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/core/Log.h"
#include "platform/core/Url.h"
#include "shell/BRSNavigationPolicy.h"

namespace {

// A null string gives nullopt, so a row can leave the error URL or the failed document unset.
std::optional<platform::Url> url(const char* text) {
    return text ? platform::Url::parse(text) : std::nullopt;
}

TEST(NavigationPolicyTest, ErrorPageAfterAFailedLoad) {
    const std::string failure = "Failed to load webpage with error: bad; host? #1";
    const std::string pathEscaped =
        "file:///game/www/error.html?error=Failed%20to%20load%20webpage%20with%20error:%20bad%3B%20host%3F%20%231";
    const std::string legacyEscaped =
        "file:///game/www/error.html?error=Failed%20to%20load%20webpage%20with%20error:%20bad;%20host?%20#1";
    // logged is nullopt only when no error page address can be built, which happens when no error
    // URL is configured.
    struct Case {
        const char* name;
        long code;
        const char* errorUrl;
        const char* failedDocument;
        BRSErrorPageEscaping escaping;
        std::optional<std::string> logged;  // the error page's address in the log
        bool loads;                         // the error page is given to load
    } cases[] = {
        {"path escaping", -1004, "file:///game/www/error.html", "file:///game/www/index.html",
         BRSErrorPageEscaping::UrlPathAllowed, pathEscaped, true},
        {"legacy escaping", -1004, "file:///game/www/error.html", "file:///game/www/index.html",
         BRSErrorPageEscaping::Legacy, legacyEscaped, true},
        {"no failed document known", -1100, "file:///game/www/error.html", nullptr,
         BRSErrorPageEscaping::Legacy, legacyEscaped, true},
        {"cancelled", -999, "file:///game/www/error.html", "file:///game/www/index.html",
         BRSErrorPageEscaping::UrlPathAllowed, pathEscaped, false},
        {"the error page failed", -1004, "file:///game/www/error.html", "file:///game/www/error.html?error=x#y",
         BRSErrorPageEscaping::UrlPathAllowed, pathEscaped, false},
        {"without error URL", -1004, nullptr, "file:///game/www/index.html", BRSErrorPageEscaping::Legacy,
         std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::LogCapture log;
        const auto page = brsErrorPageAfterFailedLoad(platform::Error{"NSURLErrorDomain", c.code, "bad; host? #1"},
                                                      url(c.errorUrl), url(c.failedDocument), c.escaping);
        // The failure line comes first in every case; the page's address follows it whenever one
        // was built.
        std::vector<std::string> expectedLines{failure};
        if (c.logged) expectedLines.push_back(*c.logged);
        EXPECT_EQ(log.lines(), expectedLines);
        EXPECT_EQ(page.has_value(), c.loads);
        if (page) {
            // The returned page is exactly the address that was logged.
            EXPECT_EQ(page->absoluteString(), *c.logged);
        }
    }
}

}  // namespace
