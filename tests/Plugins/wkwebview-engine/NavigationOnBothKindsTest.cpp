/*
 * Runs the same navigation scenarios on both web view kinds, the older default engine and
 * BRSWKWebViewEngine, so that any difference in behaviour shows up as a failure on one kind.
 * launchOn picks the kind by registering the newer engine or not, starts three voters at launch
 * and throws if the launched engine is not of the kind asked for. The first test sets each voter's
 * answer per case and checks the page's decision, which voters were asked and whether the URL was
 * handed to the system. The second drives failed loads to check the logged failure, the error page
 * and the user-agent lock.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "Plugins/wkwebview-engine/BRSWKWebViewEngine.h"
#include "platform/core/NotificationCenter.h"
#include "platform/web/SimulatedPage.h"
#include "shell/BRSNotifications.h"
#include "shell/BRSPlugin.h"
#include "shell/BRSUIWebViewEngine.h"
#include "shell/BRSUserAgentUtil.h"
#include "shell/internal/BRSViewController.h"
#include "shell/BRSWebViewEngineProtocol.h"
#include "tests/support/AppHarness.h"
#include "tests/support/BridgePage.h"
#include "tests/support/BridgedApp.h"
#include "tests/support/TestPlugins.h"

using platform::NavigationType;
using platform::SimulatedPage;
using platform::Url;
using Event = SimulatedPage::LoadEvent;

namespace {

enum class Kind { Older, Newer };

// Launches the app on one web view kind, with three voters started at launch (A, B, then C), and
// runs it until idle.
void launchOn(Kind kind, BridgedApp& t) {
    // Clears votes left from an earlier launch in the same process.
    Voter::votes().clear();
    // Without this registration the app keeps its default, older engine.
    if (kind == Kind::Newer)
        t.app.registerClass<BRSWKWebViewEngine>(BRSWKWebViewEngine::kClassName)
            .preference("BriselWebViewEngine", BRSWKWebViewEngine::kClassName);
    for (const char* voter : Voter::kClassNames) t.app.feature(voter, voter, true);
    t.app.beforeLaunch(registerTestPlugins);
    t.launch();
    const auto engine = t.vc()->webViewEngine();
    // gtest reports the thrown exception as a failure, which stops a case from silently testing
    // the wrong kind.
    if (kind == Kind::Newer ? !std::dynamic_pointer_cast<BRSWKWebViewEngine>(engine)
                            : !std::dynamic_pointer_cast<BRSUIWebViewEngine>(engine))
        throw std::runtime_error("the app does not run on the web view kind asked for");
    // Drops journal lines written by the voters during start-up.
    Voter::journal().clear();
}

constexpr Kind kKinds[] = {Kind::Older, Kind::Newer};

const char* nameOf(Kind kind) { return kind == Kind::Older ? "older kind" : "newer kind"; }

TEST(NavigationOnBothKindsTest, PluginsVoteOnEveryNavigation) {
    const std::string web = "https://game.example/next";
    const std::string file = "file:///elsewhere/page.html";
    const std::string bridgeWordInCapitals = "VEK://ready";
    const std::optional<bool> none;
    // Voters are asked in order A, B, C, and the number in each journal line is the navigation
    // type as the cases pair them: 0 link, 1 form, 3 reload, 5 other. The first false stops the
    // asking and refuses; a true allows unless a later voter says no; with no answer a file URL
    // loads, while a web URL is refused and, in these cases, handed to the system unless a voter
    // said no.
    struct Case {
        const char* name;
        std::optional<bool> a, b, c;
        std::string url;
        NavigationType type;
        std::string frame;
        bool allowed;
        std::vector<std::string> asked;
        bool handedToSystem;
    } cases[] = {
        {"no answer, file URL", none, none, none, file, NavigationType::LinkActivated, "", true,
         {"VoterA 0 " + file, "VoterB 0 " + file, "VoterC 0 " + file}, false},
        {"no answer, web URL", none, none, none, web, NavigationType::LinkActivated, "", false,
         {"VoterA 0 " + web, "VoterB 0 " + web, "VoterC 0 " + web}, true},
        {"bridge word in capitals", none, none, none, bridgeWordInCapitals, NavigationType::LinkActivated, "", false,
         {"VoterA 0 " + bridgeWordInCapitals, "VoterB 0 " + bridgeWordInCapitals,
          "VoterC 0 " + bridgeWordInCapitals},
         true},
        {"one yes", true, none, none, web, NavigationType::LinkActivated, "", true,
         {"VoterA 0 " + web, "VoterB 0 " + web, "VoterC 0 " + web}, false},
        {"one no among yeses", true, false, true, web, NavigationType::LinkActivated, "", false,
         {"VoterA 0 " + web, "VoterB 0 " + web}, false},
        {"a no after a yes", false, true, none, web, NavigationType::LinkActivated, "", false, {"VoterA 0 " + web},
         false},
        {"yes on a form", true, none, none, web, NavigationType::FormSubmitted, "", true,
         {"VoterA 1 " + web, "VoterB 1 " + web, "VoterC 1 " + web}, false},
        {"no answer, other", none, none, none, web, NavigationType::Other, "", false,
         {"VoterA 5 " + web, "VoterB 5 " + web, "VoterC 5 " + web}, true},
        {"no answer, reload of a file", none, none, none, file, NavigationType::Reload, "", true,
         {"VoterA 3 " + file, "VoterB 3 " + file, "VoterC 3 " + file}, false},
        {"a frame's no", none, false, none, web, NavigationType::Other, "advert-frame", false,
         {"VoterA 5 " + web, "VoterB 5 " + web}, false},
        {"a frame's link, no answer", none, none, none, web, NavigationType::LinkActivated, "advert-frame", false,
         {"VoterA 0 " + web, "VoterB 0 " + web, "VoterC 0 " + web}, true},
    };
    for (const Kind kind : kKinds) {
        SCOPED_TRACE(nameOf(kind));
        BridgedApp t;
        launchOn(kind, t);
        std::vector<std::string> handed;
        // Records the URL carried by each open-URL notification, which is how handing a URL to the
        // system shows up here.
        platform::NotificationCenter::defaultCenter().addObserver(
            BRSPluginHandleOpenURLNotification, nullptr,
            [&](const platform::Notification& n) { handed.push_back(n.objectAs<Url>()->absoluteString()); });
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            // Votes, journal and handed list are all reset each case, so nothing from an earlier
            // case leaks into the checks.
            Voter::votes() = {{"VoterA", c.a}, {"VoterB", c.b}, {"VoterC", c.c}};
            Voter::journal().clear();
            handed.clear();
            t.page->navigate(*Url::parse(c.url), c.type, c.frame);
            t.app.runUntilIdle();
            // Only the page's last decision is checked, the one this navigation produced.
            EXPECT_EQ(t.page->decisions().back().action.request->url->absoluteString(), c.url);
            EXPECT_EQ(t.page->decisions().back().allowed, c.allowed);
            EXPECT_EQ(Voter::journal(), c.asked);
            EXPECT_EQ(handed, c.handedToSystem ? std::vector<std::string>{c.url} : std::vector<std::string>{});
        }
        // No vote made the older kind fetch commands.
        EXPECT_EQ(std::count(t.bridge.evaluatedScripts().begin(), t.bridge.evaluatedScripts().end(),
                             BridgePage::kFetchScript),
                  0);
    }
}

TEST(NavigationOnBothKindsTest, FailedLoadsAndTheErrorPage) {
    const std::string failure = "Failed to load webpage with error: load failed";
    // The query is the failure text percent-encoded as the error page's error parameter, each
    // space becoming %20.
    const std::string query = "?error=Failed%20to%20load%20webpage%20with%20error:%20load%20failed";
    // Per the case names, the cancelled code and a missing ErrorUrl both log the failure but load
    // no error page.
    struct Case {
        const char* name;
        bool errorUrl;
        long code;
        bool loadsErrorPage;
    } cases[] = {
        {"with ErrorUrl", true, -1004, true},
        {"cancelled, with ErrorUrl", true, -999, false},
        {"without ErrorUrl", false, -1004, false},
    };
    for (const Kind kind : kKinds) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(nameOf(kind)) + ", " + c.name);
            BridgedApp t;
            // ErrorUrl names a www file, and the error page request points to that file.
            if (c.errorUrl) t.app.preference("ErrorUrl", "error.html").www("error.html", "<html>oops</html>");
            // With loads held, the test drives each load's events itself through play().
            launchOn(kind, t.holdLoads());
            const auto vc = t.app.viewController();
            const std::string errorPage = t.app.wwwUrl("error.html") + query;
            // Start-up still holds the lock because the start page has not finished.
            ASSERT_EQ(vc->userAgentLock().token(), 1);
            auto loads = t.page->loads().size();

            // The start page fails: the lock is freed and the error page requested as it is.
            t.play({Event::start(), Event::fail(c.code)});
            EXPECT_EQ(t.app.log().count(failure), 1u);
            // The error page URL is logged only when ErrorUrl is set.
            EXPECT_EQ(t.app.log().count(errorPage), c.errorUrl ? 1u : 0u);
            EXPECT_EQ(vc->userAgentLock().token(), 0);
            ASSERT_EQ(t.page->loads().size(), loads + (c.loadsErrorPage ? 1 : 0));
            if (!c.loadsErrorPage) continue;
            EXPECT_EQ(t.page->loads().back().kind, SimulatedPage::LoadKind::Request);
            EXPECT_EQ(t.page->loads().back().request->url->absoluteString(), errorPage);

            // The error page fails too: logged, but not loaded again.
            loads = t.page->loads().size();
            // A failure of the error page itself is logged but does not lead to another error-page
            // load.
            t.play({Event::start(), Event::fail(-1100)});
            EXPECT_EQ(t.app.log().count(failure), 2u);
            EXPECT_EQ(t.page->loads().size(), loads);

            // A later load the app asked for, superseded by a newer one (-999): both lines, no error page.
            Voter::votes() = {{"VoterA", true}};
            static_cast<void>(vc->webViewEngine()->loadRequest(platform::UrlRequest(Url::parse("https://game.example/"))));
            t.app.runUntilIdle();
            loads = t.page->loads().size();
            t.play({Event::start(), Event::fail(-999)});
            EXPECT_EQ(t.app.log().count(failure), 3u);
            EXPECT_EQ(t.app.log().count(errorPage), 3u);
            // The load count is unchanged, so this cancelled failure loaded no error page.
            EXPECT_EQ(t.page->loads().size(), loads);
        }
    }
}

}  // namespace
