/*
 * Runs the app on the default BRSUIWebViewEngine and checks how it loads pages, applies
 * preferences, resets plugins, runs bridge commands and serves the engine protocol. Most tests use
 * BridgedApp, an AppHarness with a simulated bridge page behind the web view.
 * launchOnTheOlderEngine registers the test plugins, launches, and returns the engine, optionally
 * running the loop. When loads are held, tests play load events themselves; otherwise runUntilIdle
 * lets the start page finish. Results come from the log (often by position, via lineIndex), from
 * notifications on the default center, and from the page's decisions, loads and evaluated scripts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/NotificationCenter.h"
#include "platform/web/LegacyWebView.h"
#include "platform/web/SimulatedPage.h"
#include "shell/BRSClassRegistry.h"
#include "shell/BRSNotifications.h"
#include "shell/BRSUIWebViewDelegate.h"
#include "shell/BRSUIWebViewEngine.h"
#include "shell/BRSUserAgentUtil.h"
#include "shell/internal/BRSViewController.h"
#include "tests/support/AppHarness.h"
#include "tests/support/BridgePage.h"
#include "tests/support/BridgedApp.h"
#include "tests/support/TestPlugins.h"

using platform::SimulatedPage;
using Event = platform::SimulatedPage::LoadEvent;

namespace {

// Launches the app on the default engine with the test plugins, the bridge page behind its web
// view, and runs the run loop when `run`. Gives the engine.
std::shared_ptr<BRSUIWebViewEngine> launchOnTheOlderEngine(BridgedApp& t, bool run) {
    // The plugins are registered before launch, so features naming them can be created at
    // start-up.
    t.app.beforeLaunch(registerTestPlugins);
    t.launch(run);
    auto engine = std::dynamic_pointer_cast<BRSUIWebViewEngine>(t.vc()->webViewEngine());
    // Throws so that a test on another engine stops at once instead of using a null pointer.
    if (!engine) throw std::runtime_error("the app does not run on the older engine");
    return engine;
}

// Position of a line in the log; npos when it is missing.
std::size_t lineIndex(const platform::LogCapture& log, const std::string& line) {
    // The lines are copied once; the first equal line wins.
    const auto lines = log.lines();
    auto it = std::find(lines.begin(), lines.end(), line);
    return it == lines.end() ? std::string::npos : static_cast<std::size_t>(it - lines.begin());
}

TEST(UIWebViewEngineTest, DefaultEngineLoadsTheStartPageAndReleasesTheLock) {
    std::vector<std::int64_t> granted;
    std::vector<std::string> notifications;
    BridgedApp t;
    // The loop has not run yet, so the start page has been requested but has not finished.
    const auto engine = launchOnTheOlderEngine(t, false);
    const auto webView = engine->webView();
    auto vc = t.vc();
    EXPECT_TRUE(t.app.log().contains("Using UIWebView"));
    EXPECT_EQ(vc->pluginObjects().at("BRSUIWebViewEngine"), engine);
    EXPECT_EQ(vc->webView(), webView);
    // Launching made the app active: the start page on its way counts as shown, so it was not
    // asked for a second time.
    const std::string startUrl = t.app.wwwUrl("index.html");
    EXPECT_EQ(engine->URL()->absoluteString(), startUrl);
    EXPECT_EQ(t.page->loads().size(), 1u);

    auto& center = platform::NotificationCenter::defaultCenter();
    // The observers are added before the loop runs, so they see the start page's reset and
    // page-loaded notifications. Each notes whether its object is the engine's web view.
    for (const char* name : {BRSPluginResetNotification, BRSPageDidLoadNotification}) {
        center.addObserver(name, nullptr, [&](const platform::Notification& n) {
            notifications.push_back(n.name + (n.object.get() == webView.get() ? " (web view)" : " (other)"));
        });
    }
    // A second holder waits for the lock that the start-up load holds.
    BRSUserAgentUtil::acquireLock([&](std::int64_t token) { granted.push_back(token); });
    EXPECT_TRUE(granted.empty());

    t.runUntilIdle();
    // Expected order: the plugin reset line, then the finished load, then the lock given to the
    // waiting holder as token 2.
    const auto reset = lineIndex(t.app.log(), "Resetting plugins due to page load.");
    const auto finished = lineIndex(t.app.log(), "Finished load of: " + startUrl);
    const auto gave = lineIndex(t.app.log(), "Gave lock 2");
    ASSERT_NE(gave, std::string::npos);
    EXPECT_LT(reset, finished);
    EXPECT_LT(finished, gave);
    EXPECT_EQ(granted, std::vector<std::int64_t>{2});
    // The view controller's own token reads 0 once it has let the lock go.
    EXPECT_EQ(vc->userAgentLock().token(), 0);
    EXPECT_EQ(engine->URL()->absoluteString(), startUrl);
    EXPECT_EQ(notifications, (std::vector<std::string>{"BRSPluginResetNotification (web view)",
                                                        "BRSPageDidLoadNotification (web view)"}));
}

TEST(UIWebViewEngineTest, BridgeNavigationRunsTheCommandsInsideTheDecision) {
    std::vector<std::string> insideBridgeDecision;
    BridgedApp t;
    // A voter started with the app, to be asked if the bridge's navigation were put to the vote.
    t.app.feature("Echo", EchoPlugin::kClassName).feature("VoterA", "VoterA", true);
    launchOnTheOlderEngine(t, true);
    // Cleared after launch, so only votes during the exec would count.
    Voter::journal().clear();
    // Newest handler first: it sees every script and leaves the answer to the bridge page.
    t.page->addEvaluationHandler([&](SimulatedPage& page, const std::string& script) {
        const auto& decision = page.decisions().back();
        if (!decision.allowed && decision.action.request->url->absoluteString() == "vek://ready")
            insideBridgeDecision.push_back(script);
        return std::optional<platform::EvaluationResult>();
    });
    t.app.log().clear();
    const auto loadsBefore = t.page->loads().size();

    // exec returns the call's id, which matches the answer below.
    const std::string id = t.bridge.exec("Echo", "echo", {"hi"});
    t.runUntilIdle();

    EXPECT_EQ(t.bridge.answer(id), (BridgeAnswer{1, "hi", false}));
    ASSERT_EQ(insideBridgeDecision.size(), 2u);
    EXPECT_EQ(insideBridgeDecision[0], BridgePage::kFetchScript);
    // rfind at position 0 is a prefix test: the answer script starts with the answer prefix, the
    // id and "',1,".
    EXPECT_EQ(insideBridgeDecision[1].rfind(std::string(BridgePage::kAnswerPrefix) + id + "',1,", 0), 0u);
    EXPECT_EQ(t.page->decisions().back().allowed, false);
    // The refused bridge navigation starts no load and resets no plugin, and no voter is asked.
    EXPECT_EQ(t.page->loads().size(), loadsBefore);
    EXPECT_FALSE(t.app.log().contains("Resetting plugins due to page load."));
    EXPECT_TRUE(Voter::journal().empty());
}

TEST(UIWebViewEngineTest, SettingsFromTheConfiguration) {
    BridgedApp t;
    t.app.preference("EnableViewportScale", "true")
        .preference("AllowInlineMediaPlayback", "true")
        .preference("MediaPlaybackRequiresUserAction", "false")
        .preference("MediaPlaybackAllowsAirPlay", "false")
        .preference("KeyboardDisplayRequiresUserAction", "false")
        .preference("SuppressesIncrementalRendering", "true")
        .preference("GapBetweenPages", "12.5")
        .preference("PageLength", "300")
        .preference("DisallowOverscroll", "true")
        .preference("UIWebViewDecelerationSpeed", "fast")
        .preference("PaginationBreakingMode", "Column")
        .preference("PaginationMode", "TopToBottom");
    const platform::LegacyWebView& view = *launchOnTheOlderEngine(t, false)->webView();
    EXPECT_TRUE(view.scalesPageToFit());
    EXPECT_TRUE(view.allowsInlineMediaPlayback());
    EXPECT_FALSE(view.mediaPlaybackRequiresUserAction());
    EXPECT_FALSE(view.mediaPlaybackAllowsAirPlay());
    EXPECT_FALSE(view.keyboardDisplayRequiresUserAction());
    EXPECT_TRUE(view.suppressesIncrementalRendering());
    EXPECT_DOUBLE_EQ(view.gapBetweenPages(), 12.5);
    EXPECT_DOUBLE_EQ(view.pageLength(), 300);
    EXPECT_FALSE(view.scrollView()->bounces());
    // "fast" in lowercase selects the fast rate.
    EXPECT_EQ(view.scrollView()->decelerationRate(), platform::kScrollViewDecelerationRateFast);
    // "Column" gives breaking mode 1, and "TopToBottom" gives mode 2.
    EXPECT_EQ(view.paginationBreakingMode(), 1);
    EXPECT_EQ(view.paginationMode(), 2);
}

TEST(UIWebViewEngineTest, SettingsDefaultsAndWords) {
    AppHarness app;  // a clean process
    struct Case {
        std::map<std::string, std::string> preferences;
        double decelerationRate;
        int breakingMode;
        int mode;
    } cases[] = {
        {{}, platform::kScrollViewDecelerationRateNormal, 0, 0},
        {{{"UIWebViewDecelerationSpeed", "Fast"}}, platform::kScrollViewDecelerationRateNormal, 0, 0},
        {{{"PaginationMode", "RightToLeft"}, {"PaginationBreakingMode", "page"}},
         platform::kScrollViewDecelerationRateNormal, 0, 4},
        {{{"PaginationMode", "sideways"}, {"PaginationBreakingMode", "row"}}, platform::kScrollViewDecelerationRateNormal,
         0, 0},
    };
    // Words are matched with case: "Fast" keeps the normal rate. "RightToLeft" gives mode 4 with
    // "page" as breaking mode 0, and the unknown "sideways" and "row" leave both at 0.
    for (const auto& c : cases) {
        BRSSettings settings;
        // setBriselSetting takes the value first, then the name.
        for (const auto& [name, value] : c.preferences) setBriselSetting(settings, value, name);
        // Built directly, outside the launched app, so updateSettings alone determines the view's
        // settings.
        auto engine = std::make_shared<BRSUIWebViewEngine>();
        ASSERT_TRUE(engine->initWithFrame({}));
        engine->updateSettings(settings);
        const platform::LegacyWebView& view = *engine->webView();
        EXPECT_EQ(view.scrollView()->decelerationRate(), c.decelerationRate);
        EXPECT_EQ(view.paginationBreakingMode(), c.breakingMode);
        EXPECT_EQ(view.paginationMode(), c.mode);
        // Only the empty case checks the remaining defaults.
        if (c.preferences.empty()) {
            EXPECT_FALSE(view.scalesPageToFit());
            EXPECT_FALSE(view.allowsInlineMediaPlayback());
            EXPECT_TRUE(view.mediaPlaybackRequiresUserAction());
            EXPECT_TRUE(view.mediaPlaybackAllowsAirPlay());
            EXPECT_TRUE(view.keyboardDisplayRequiresUserAction());
            EXPECT_FALSE(view.suppressesIncrementalRendering());
            EXPECT_EQ(view.gapBetweenPages(), 0);
            EXPECT_EQ(view.pageLength(), 0);
            EXPECT_TRUE(view.scrollView()->bounces());
        }
    }
}

TEST(UIWebViewEngineTest, PageResetsFollowThePageLoadStateMachine) {
    struct Case {
        std::string version;
        std::size_t finishedLines;  // for the two-frame start page
    } cases[] = {{"11.4", 1}, {"12.0", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        BridgedApp t;
        t.app.device().setSystemVersion(c.version);
        // Loads are held, so the test plays the two-frame start page itself.
        launchOnTheOlderEngine(t.holdLoads(), true);
        t.play({Event::start(), Event::start("left"), Event::start("right"), Event::finish(), Event::finish("left"),
                Event::finish("right")});
        const std::string finished = "Finished load of: " + t.app.wwwUrl("index.html");
        EXPECT_EQ(t.app.log().count("Resetting plugins due to page load."), 1u);
        // One reset in both versions, but one finished line below 12.0 and one per finish from
        // 12.0 on.
        EXPECT_EQ(t.app.log().count(finished), c.finishedLines);

        // A second page: on 12.0 it gives no start report, so the plugins are not reset again.
        t.page->navigate(*platform::Url::parse(t.app.wwwUrl("level2.html")), platform::NavigationType::LinkActivated);
        t.runUntilIdle();
        t.play({Event::start(), Event::finish()});
        EXPECT_EQ(t.app.log().count("Resetting plugins due to page load."), c.version == "12.0" ? 1u : 2u);
        EXPECT_TRUE(t.app.log().contains("Finished load of: " + t.app.wwwUrl("level2.html")));
    }
}

// The wrapped delegate for updateWithInfo: records the page-level reports it receives.
struct ReportRecorder : platform::LegacyWebViewDelegate {
    std::vector<std::string> reports;
    void webViewDidStartLoad(platform::LegacyWebView&) override { reports.push_back("start"); }
    void webViewDidFinishLoad(platform::LegacyWebView&) override { reports.push_back("finish"); }
};

TEST(UIWebViewEngineTest, UpdateWithInfoReplacesTheWebViewDelegate) {
    BridgedApp t;
    const auto engine = launchOnTheOlderEngine(t, false);
    // Kept to show that replacing the web view's delegate leaves the navigation delegate as it
    // was.
    auto navigationDelegate = engine->navWebViewDelegate();
    auto recorder = std::make_shared<ReportRecorder>();
    BRSWebViewEngineInfo info;
    info.uiWebViewDelegate = recorder;
    info.webViewPreferences = std::make_shared<BRSSettings>(BRSSettings{{"disallowoverscroll", "true"}});
    // Done before the loop runs, so the start page's start and finish reach the recorder, and no
    // plugin reset is logged.
    engine->updateWithInfo(info);
    t.runUntilIdle();

    EXPECT_EQ(recorder->reports, (std::vector<std::string>{"start", "finish"}));
    EXPECT_FALSE(t.app.log().contains("Resetting plugins due to page load."));
    EXPECT_EQ(engine->webView()->delegate(), engine->uiWebViewDelegate());
    EXPECT_EQ(engine->navWebViewDelegate(), navigationDelegate);
    // The settings in info are applied as well; their keys are lowercase, and disallowing
    // overscroll turns bouncing off.
    EXPECT_FALSE(engine->webView()->scrollView()->bounces());
}

TEST(UIWebViewEngineTest, ProtocolOperations) {
    BridgedApp t;
    const auto engine = launchOnTheOlderEngine(t.holdLoads(), false);
    // Even an empty request is accepted.
    EXPECT_TRUE(engine->canLoadRequest(platform::UrlRequest()));
    auto fresh = std::make_shared<BRSUIWebViewEngine>();
    ASSERT_TRUE(fresh->initWithFrame({}));
    // An engine that has loaded nothing has no URL.
    EXPECT_FALSE(fresh->URL());

    // Evaluation is synchronous: the completion has run when the call returns.
    t.page->addEvaluationHandler([](SimulatedPage&, const std::string& script) {
        // Answers only "game.score()", with 42; other scripts fall through to the page's other
        // handlers.
        return script == "game.score()" ? std::optional<platform::EvaluationResult>(platform::Json(42)) : std::nullopt;
    });
    std::optional<platform::Json> result;
    engine->evaluateJavaScript("game.score()", [&](const platform::Json& value, const std::optional<platform::Error>& error) {
        EXPECT_FALSE(error);
        result = value;
    });
    // The number 42 reaches the completion as the JSON string "42".
    EXPECT_EQ(result, platform::Json("42"));
    // A null completion is accepted, and the script is still evaluated.
    engine->evaluateJavaScript("game.pause()", nullptr);
    EXPECT_EQ(t.page->evaluatedScripts().back(), "game.pause()");

    // The call's result tests false, while the page records the HTML as its latest load.
    EXPECT_FALSE(engine->loadHTMLString("<p>hi</p>", platform::Url::parse("https://example.com/")));
    EXPECT_EQ(t.page->loads().back().html, "<p>hi</p>");
}

}  // namespace
