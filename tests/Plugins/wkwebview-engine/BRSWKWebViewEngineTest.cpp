/*
 * Exercises BRSWKWebViewEngine inside a launched, bridged app. It covers start-up wiring of the
 * web view, delegates, process pool and user-agent lock; the script-message path from page to
 * plugins and back; reloads on foreground and after a content-process crash; how preferences map
 * onto the web view; updateWithInfo; the error page for requests that cannot load; and the
 * fallback engines. The WKWebViewEngineTest fixture is both a gtest Test and a BridgedApp, so each
 * of its tests calls launch() first, which stores the engine cast from the view controller. Voter
 * keeps its votes and journal in static storage shared by all tests, so both are cleared before a
 * test and the journal again after launch.
 */
#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "Plugins/wkwebview-engine/BRSWKProcessPoolFactory.h"
#include "Plugins/wkwebview-engine/BRSWKWeakScriptMessageHandler.h"
#include "Plugins/wkwebview-engine/BRSWKWebViewEngine.h"
#include "Plugins/wkwebview-engine/BRSWKWebViewUIDelegate.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Process.h"
#include "platform/web/SimulatedPage.h"
#include "platform/web/UserContentController.h"
#include "shell/BRSClassRegistry.h"
#include "shell/BRSCommandDelegate.h"
#include "shell/BRSInvokedUrlCommand.h"
#include "shell/BRSNotifications.h"
#include "shell/BRSPluginResult.h"
#include "shell/BRSUserAgentUtil.h"
#include "shell/internal/BRSViewController.h"
#include "tests/support/AppHarness.h"
#include "tests/support/BridgePage.h"
#include "tests/support/BridgedApp.h"
#include "tests/support/TestEngine.h"
#include "tests/support/TestPlugins.h"

using platform::SimulatedPage;
using platform::Url;

namespace {

// Counts the script messages it receives.
struct CountingHandler : platform::ScriptMessageHandler {
    // Incremented once per delivered message; tests compare it with how many messages they posted
    // or forwarded.
    int count = 0;
    void didReceiveScriptMessage(platform::UserContentController&, platform::ScriptMessage) override { ++count; }
};

class WKWebViewEngineTest : public ::testing::Test, public BridgedApp {
public:
    // Voter's votes and journal outlive each test, so without this a vote or journal line left by
    // an earlier test would be read as this test's.
    void SetUp() override {
        Voter::votes().clear();
        Voter::journal().clear();
    }

    // Launches with the newer engine and two voting plugins started at launch (A, then B).
    void launch(const std::function<void(AppHarness&)>& configure = {}, bool run = true) {
        // The BriselWebViewEngine preference names the registered engine class, and the view
        // controller builds its web view engine from that preference; registerTestPlugins runs
        // before launch, ahead of the features being started.
        app.registerClass<BRSWKWebViewEngine>("BRSWKWebViewEngine").preference("BriselWebViewEngine", "BRSWKWebViewEngine")
            .feature("VoterA", "VoterA", true)
            .feature("VoterB", "VoterB", true)
            .beforeLaunch(registerTestPlugins);
        // configure runs after the defaults are set, so a test can add its own preferences or
        // bundle files before anything launches.
        if (configure) configure(app);
        // With run false the queued start-up work stays pending, letting a test attach observers
        // and read the lock token before the start page finishes.
        BridgedApp::launch(run);
        // The cast yields null if another engine class was chosen; ASSERT_TRUE then records a
        // fatal failure and returns from launch.
        engine = std::dynamic_pointer_cast<BRSWKWebViewEngine>(app.viewController()->webViewEngine());
        ASSERT_TRUE(engine);
        // Drops what plugins wrote while starting, so each test's journal holds only the commands
        // it sent.
        Voter::journal().clear();
    }

    // Wraps a body as a script message carrying the page's frameInfo() and the engine's web view,
    // so didReceiveScriptMessage can be called directly without the page posting it.
    platform::ScriptMessage message(const std::string& name, platform::Json body) {
        return platform::ScriptMessage{name, std::move(body), page->frameInfo(), engine->wkWebView()};
    }

    // Counting loads of one kind before and after a step gives how many that step caused, as the
    // foreground test does with reloads.
    std::size_t countLoads(SimulatedPage::LoadKind kind) const {
        std::size_t n = 0;
        // The comparison is a bool, which adds as 0 or 1.
        for (const auto& load : page->loads()) n += load.kind == kind;
        return n;
    }

    // Set by launch and null until then, so every fixture test must call launch before touching
    // it.
    std::shared_ptr<BRSWKWebViewEngine> engine;
};

TEST_F(WKWebViewEngineTest, StartUpBuildsTheWebViewAndLoadsTheStartPage) {
    // The queue is not run yet, so the observers below are in place before the start page loads,
    // and the lock is still held at the start.
    launch({}, false);
    auto vc = app.viewController();
    auto webView = engine->wkWebView();
    int resets = 0, pageLoads = 0;
    auto& center = platform::NotificationCenter::defaultCenter();
    // Both observers filter on the web view as sender, so notifications posted for other objects
    // are not counted.
    center.addObserver(BRSPluginResetNotification, webView.get(), [&](const platform::Notification&) { ++resets; });
    center.addObserver(BRSPageDidLoadNotification, webView.get(), [&](const platform::Notification&) { ++pageLoads; });
    // The start-up load holds the user-agent lock as token 1 until the run below lets the page
    // finish; afterwards the token reads 0.
    EXPECT_EQ(vc->userAgentLock().token(), 1);
    app.runUntilIdle();

    EXPECT_EQ(vc->pluginObjects().at("BRSWKWebViewEngine"), engine);
    EXPECT_EQ(vc->webView(), webView);
    EXPECT_EQ(vc->view()->subviews().front(), webView);
    EXPECT_EQ(engine->webView(), webView);
    EXPECT_EQ(webView->navigationDelegate(), engine);
    EXPECT_EQ(webView->uiDelegate(), engine->uiDelegate());
    // The panel title comes from the app's display name, which the harness sets to Test App; the
    // UI delegate tests show it goes away when the display name is removed.
    EXPECT_EQ(engine->uiDelegate()->title(), "Test App");
    EXPECT_EQ(webView->customUserAgent(), vc->userAgent());
    // At start-up only the bridge's brisel handler is installed on the user content controller.
    EXPECT_EQ(webView->configuration().userContentController->scriptMessageHandlerNames(),
              std::vector<std::string>{"brisel"});
    // The configuration uses the pool held by the process-wide factory, the same one every other
    // engine in this file gets.
    EXPECT_EQ(webView->configuration().processPool, BRSWKProcessPoolFactory::sharedFactory()->sharedProcessPool());
    EXPECT_TRUE(app.log().contains("BRSWKWebViewEngine will reload WKWebView if required on resume"));
    EXPECT_TRUE(app.log().contains("Using WKWebView"));
    // No weak forwarding handler is held by the engine after this launch.
    EXPECT_FALSE(engine->weakScriptMessageHandler());

    // The start page is a file: loaded with read access to its folder.
    ASSERT_FALSE(page->loads().empty());
    // Only the last load is checked; it is the start page, and earlier loads, if any, are ignored.
    const auto& start = page->loads().back();
    EXPECT_EQ(start.kind, SimulatedPage::LoadKind::FileUrl);
    EXPECT_EQ(start.request->url->absoluteString(), app.wwwUrl("index.html"));
    // Read access is granted to the whole www folder, not just index.html, so the start page can
    // reach files next to it.
    EXPECT_EQ(start.readAccessUrl->absoluteString(), app.wwwUrl(""));
    EXPECT_EQ(start.userAgent, vc->userAgent());
    // One plugin reset and one page-loaded notification come from the single start-up load.
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(pageLoads, 1);
    EXPECT_EQ(vc->userAgentLock().token(), 0);
}

TEST_F(WKWebViewEngineTest, ScriptMessageRunsOneCommandAtOnceAndAnswersOnALaterTurn) {
    launch();
    auto& controller = *engine->wkWebView()->configuration().userContentController;

    // Called directly, the command runs synchronously, as the journal shows at once, but its
    // answer is queued rather than sent.
    engine->didReceiveScriptMessage(controller, message("brisel", {"VoterA1", "VoterA", "note", {}}));
    EXPECT_EQ(Voter::journal(), std::vector<std::string>{"VoterA ran VoterA1"});
    // No answer exists until the queue runs.
    EXPECT_FALSE(bridge.answer("VoterA1"));
    app.runUntilIdle();
    // The queued answer now carries the plugin's noted result.
    EXPECT_EQ(bridge.answer("VoterA1"), (BridgeAnswer{1, "noted", false}));

    // Through the page, as the bridge script posts them: one message per command.
    auto first = bridge.exec("VoterB", "note");
    // Two messages posted back to back each run their own command and each get their own answer
    // from the same idle run.
    auto second = bridge.exec("VoterB", "note");
    app.runUntilIdle();
    EXPECT_EQ(bridge.answer(first), (BridgeAnswer{1, "noted", false}));
    EXPECT_EQ(bridge.answer(second), (BridgeAnswer{1, "noted", false}));
}

TEST_F(WKWebViewEngineTest, MessagesUnderAnotherNameOrFromASubFrameRunNothing) {
    launch();
    auto& controller = *engine->wkWebView()->configuration().userContentController;
    const platform::Json command = {"VoterA1", "VoterA", "note", {}};

    // A message under any name other than brisel is ignored by the engine.
    engine->didReceiveScriptMessage(controller, message("other", command));
    // Posted from the named sub-frame rather than the main frame, so the engine runs nothing from
    // it either.
    page->postMessage("brisel", command, "advert-frame");
    app.runUntilIdle();
    // Neither message reached a plugin or produced an answer.
    EXPECT_TRUE(Voter::journal().empty());
    EXPECT_EQ(bridge.answerCount(), 0u);
}

TEST_F(WKWebViewEngineTest, OnlyTheFirstFinishedLoadReleasesTheStartUpLock) {
    launch();
    // The first finished load, the start page, has already released the start-up lock.
    EXPECT_EQ(app.viewController()->userAgentLock().token(), 0);

    // Someone else (a browser window) holds the lock now; a later page load must not free it.
    std::int64_t other = 0;
    // The lock is free, so acquireLock calls back at once with a non-zero token, as the assertion
    // right after shows.
    BRSUserAgentUtil::acquireLock([&](std::int64_t token) { other = token; });
    ASSERT_NE(other, 0);
    // A second page finishes loading; if it released the lock again it would free the token held
    // by the other holder.
    page->navigate(*Url::parse(app.wwwUrl("level.html")));
    app.runUntilIdle();
    bool granted = false;
    // While another holder keeps the lock, this request waits and its callback does not run.
    BRSUserAgentUtil::acquireLock([&](std::int64_t) { granted = true; });
    EXPECT_FALSE(granted);
    // Releasing by the holder's token hands the lock on during the call, so the waiting callback
    // has run by the next line.
    BRSUserAgentUtil::releaseLock(&other);
    EXPECT_TRUE(granted);
}

TEST_F(WKWebViewEngineTest, ComingToTheForegroundReloadsAnEmptyPage) {
    // Each case arranges the page, then a background and foreground cycle either reloads once and
    // logs the reloading line, or does neither.
    struct Case {
        const char* name;
        std::function<void(WKWebViewEngineTest&)> arrange;
        bool reloads;
    } cases[] = {
        {"page without a title element", [](WKWebViewEngineTest&) {}, false},
        {"page with a title", [](WKWebViewEngineTest& t) { t.page->setTitle("Game"); }, false},
        {"title lost", [](WKWebViewEngineTest& t) { t.page->setTitle(std::nullopt); }, true},
        {"about:blank", [](WKWebViewEngineTest& t) {
             // VoterA's yes lets the plugins allow the navigation that loadHTMLString starts; with
             // no base URL the case treats the page as about:blank.
             Voter::votes() = {{"VoterA", true}};
             EXPECT_TRUE(t.engine->loadHTMLString("<p>blank</p>", std::nullopt));
             t.app.runUntilIdle();
         }, true},
    };
    launch();
    // Cases run in order on one launched app, so each starts from the page the previous case left;
    // title lost relies on the title set just before it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange(*this);
        // Clearing the log lets the check below see only this round's reloading line.
        app.log().clear();
        const auto reloadsBefore = countLoads(SimulatedPage::LoadKind::Reload);
        app.device().enterBackground();
        app.device().enterForeground();
        app.runUntilIdle();
        EXPECT_EQ(app.log().contains("BRSWKWebViewEngine reloading!"), c.reloads);
        EXPECT_EQ(countLoads(SimulatedPage::LoadKind::Reload) - reloadsBefore, c.reloads ? 1u : 0u);
        // becomeActive completes the cycle so the next case starts from an active app.
        app.device().becomeActive();
        app.runUntilIdle();
    }
}

TEST_F(WKWebViewEngineTest, EndedContentProcessReloadsSilently) {
    launch();
    app.log().clear();
    // A crashed content process causes one reload, without the reloading line the foreground path
    // writes.
    page->terminateContentProcess();
    app.runUntilIdle();
    EXPECT_EQ(countLoads(SimulatedPage::LoadKind::Reload), 1u);
    EXPECT_FALSE(app.log().contains("BRSWKWebViewEngine reloading!"));
}

TEST_F(WKWebViewEngineTest, PreferencesConfigureTheWebView) {
    launch([](AppHarness& harness) {
        harness.preference("AllowInlineMediaPlayback", "true")
            .preference("MediaPlaybackRequiresUserAction", "false")
            .preference("SuppressesIncrementalRendering", "true")
            .preference("MediaPlaybackAllowsAirPlay", "false")
            .preference("MinimumFontSize", "12.5")
            .preference("DisallowOverscroll", "true")
            .preference("UIWebViewDecelerationSpeed", "fast")
            .preference("AllowBackForwardNavigationGestures", "true");
    });
    auto webView = engine->wkWebView();
    const auto& configuration = webView->configuration();
    EXPECT_TRUE(configuration.allowsInlineMediaPlayback);
    EXPECT_FALSE(configuration.mediaPlaybackRequiresUserAction);
    EXPECT_TRUE(configuration.suppressesIncrementalRendering);
    EXPECT_FALSE(configuration.allowsAirPlayForMediaPlayback);
    EXPECT_EQ(configuration.preferences->minimumFontSize(), 12.5);
    // DisallowOverscroll true turns bouncing off on the web view's scroll view.
    EXPECT_FALSE(webView->scrollView()->bounces());
    // With no newer-engine speed key, fast under UIWebViewDecelerationSpeed selects the fast rate.
    EXPECT_EQ(webView->scrollView()->decelerationRate(), platform::kScrollViewDecelerationRateFast);
    EXPECT_TRUE(webView->allowsBackForwardNavigationGestures());

    // The newer engine's own speed preference wins, and only exactly "fast" is fast.
    BRSWebViewEngineInfo info;
    // Keys are lower-case here; the wkwebview key holds Fast with a capital, which does not equal
    // fast, so the rate is normal even though the older key says fast.
    info.webViewPreferences = std::make_shared<BRSSettings>(
        BRSSettings{{"wkwebviewdecelerationspeed", "Fast"}, {"uiwebviewdecelerationspeed", "fast"}});
    engine->updateWithInfo(info);
    EXPECT_EQ(webView->scrollView()->decelerationRate(), platform::kScrollViewDecelerationRateNormal);
    // Settings absent from the new info go back to defaults: minimum font size 0 and no
    // back-forward gestures.
    EXPECT_EQ(configuration.preferences->minimumFontSize(), 0.0);
    EXPECT_FALSE(webView->allowsBackForwardNavigationGestures());

    // Without settings a configuration keeps the platform's defaults, but always the shared pool.
    auto plain = engine->createConfigurationFromSettings(nullptr);
    EXPECT_FALSE(plain.allowsInlineMediaPlayback);
    EXPECT_TRUE(plain.mediaPlaybackRequiresUserAction);
    EXPECT_TRUE(plain.allowsAirPlayForMediaPlayback);
    // The pool is compared with the launched view's, showing the factory gives the same pool even
    // when no settings are passed.
    EXPECT_EQ(plain.processPool, configuration.processPool);
}

TEST_F(WKWebViewEngineTest, UpdateWithInfoInstallsHandlersAndDelegates) {
    launch();
    auto webView = engine->wkWebView();
    auto handler = std::make_shared<CountingHandler>();
    auto navigationDelegate = std::make_shared<platform::WebViewNavigationDelegate>();
    auto uiDelegate = std::make_shared<BRSWKWebViewUIDelegate>("Other");
    BRSWebViewEngineInfo info;
    // The nullptr entry under missing is skipped, so only extra is added after brisel.
    info.scriptMessageHandlers = std::map<std::string, std::shared_ptr<platform::ScriptMessageHandler>>{
        {"extra", handler}, {"missing", nullptr}};
    info.wkNavigationDelegate = navigationDelegate;
    info.wkUIDelegate = uiDelegate;
    engine->updateWithInfo(info);

    EXPECT_EQ(webView->configuration().userContentController->scriptMessageHandlerNames(),
              (std::vector<std::string>{"brisel", "extra"}));
    EXPECT_EQ(webView->navigationDelegate(), navigationDelegate);
    EXPECT_EQ(webView->uiDelegate(), uiDelegate);
    // A message under extra reaches the counting handler rather than the engine's brisel path.
    page->postMessage("extra", "hello");
    app.runUntilIdle();
    EXPECT_EQ(handler->count, 1);
}

// An engine whose web view cannot load file URLs.
class NoFileUrlEngine : public BRSWKWebViewEngine {
public:
    // Refuses only requests whose URL is a file URL; a request without a URL is allowed.
    bool canLoadRequest(const platform::UrlRequest& request) const override {
        return !(request.url && request.url->isFileUrl());
    }
};

TEST(WKWebViewEngineLoadTest, UnloadableRequestShowsTheErrorPage) {
    // Runs with no app, so process-wide state is reset before and after to keep this engine apart
    // from other tests.
    platform::resetProcessState();
    auto engine = std::make_shared<NoFileUrlEngine>();
    // initWithFrame builds the web view without launching an app.
    ASSERT_TRUE(engine->initWithFrame({0, 0, 320, 480}));
    auto page = SimulatedPage::of(*engine->engineWebView());

    // loadRequest still reports true for a refused file URL; instead of the request it loads an
    // HTML error page with no base URL naming the engine and the URL.
    EXPECT_TRUE(engine->loadRequest(platform::UrlRequest(Url::parse("file:///game/www/index.html"))));
    ASSERT_EQ(page->loads().size(), 1u);
    EXPECT_EQ(page->loads()[0].kind, SimulatedPage::LoadKind::HtmlString);
    EXPECT_FALSE(page->loads()[0].baseUrl);
    EXPECT_EQ(*page->loads()[0].html,
              "<!doctype html><title>Error</title><div style='font-size:2em'>   <p>The WebView engine "
              "'BRSWKWebViewEngine' is unable to load the request: file:///game/www/index.html</p>   <p>Most likely "
              "the cause of the error is that the loading of file urls is not supported in iOS 12.0.</p></div>");

    // The engine itself loads any URL; an outside one as a plain request.
    BRSWKWebViewEngine plain;
    // The base engine accepts a web URL, and the subclass passes any non-file URL through as an
    // ordinary request load.
    EXPECT_TRUE(plain.canLoadRequest(platform::UrlRequest(Url::parse("https://game.example/"))));
    EXPECT_TRUE(engine->loadRequest(platform::UrlRequest(Url::parse("https://game.example/"))));
    EXPECT_EQ(page->loads().back().kind, SimulatedPage::LoadKind::Request);
    platform::resetProcessState();
}

TEST_F(WKWebViewEngineTest, WebViewsOfTheProcessShareOneProcessPool) {
    launch();
    auto second = std::make_shared<BRSWKWebViewEngine>();
    // A second engine, built after launch, starts on the pool already in use.
    ASSERT_TRUE(second->initWithFrame({0, 0, 100, 100}));
    // The first web view, before it is replaced, is on that pool too.
    EXPECT_EQ(second->wkWebView()->configuration().processPool, engine->wkWebView()->configuration().processPool);
    // After pluginInitialize the second engine's web view is a different object from the first
    // engine's, yet still on the same pool.
    second->pluginInitialize();
    ASSERT_NE(second->wkWebView(), engine->wkWebView());
    EXPECT_EQ(second->wkWebView()->configuration().processPool, engine->wkWebView()->configuration().processPool);

    // The factory is made once, however many threads ask for it first.
    platform::resetProcessState();
    std::vector<std::shared_ptr<BRSWKProcessPoolFactory>> seen(8);
    std::vector<std::thread> threads;
    // Each thread writes only its own slot, so the vector needs no lock; join makes the writes
    // visible before the check.
    for (auto& slot : seen) threads.emplace_back([&slot] { slot = BRSWKProcessPoolFactory::sharedFactory(); });
    for (auto& thread : threads) thread.join();
    // All eight threads must have received the same factory object.
    for (const auto& factory : seen) EXPECT_EQ(factory, seen.front());
}

TEST(WKWebViewEngineFallbackTest, WithoutTheNewerWebViewTheDefaultEngineIsUsed) {
    AppHarness app;
    app.registerClass<BRSWKWebViewEngine>("BRSWKWebViewEngine").preference("BriselWebViewEngine", "BRSWKWebViewEngine")
        .preference("BriselDefaultWebViewEngine", TestEngine::kClassName)
        .beforeLaunch([] {
            registerTestPlugins();
            // The newer web view is marked unavailable before launch, so the engine falls back to
            // the class named by BriselDefaultWebViewEngine.
            platform::WebView::setAvailable(false);
        })
        .launch();
    app.runUntilIdle();
    auto vc = app.viewController();
    auto engine = std::dynamic_pointer_cast<TestEngine>(vc->webViewEngine());
    ASSERT_TRUE(engine);
    // The fallback object is still registered under the newer engine's plugin name.
    EXPECT_EQ(vc->pluginObjects().at("BRSWKWebViewEngine"), engine);
    EXPECT_FALSE(app.log().contains("Using WKWebView"));
}

TEST(WKWeakScriptMessageHandlerTest, ForwardsWhileTheHandlerLives) {
    auto handler = std::make_shared<CountingHandler>();
    // The forwarder holds the handler weakly: once the test drops its pointer the handler is gone
    // and the forwarder drops messages.
    BRSWKWeakScriptMessageHandler forwarder(handler);
    platform::UserContentController controller;
    const platform::ScriptMessage message{"brisel", platform::Json::array(), {}, {}};

    forwarder.didReceiveScriptMessage(controller, message);
    EXPECT_EQ(handler->count, 1);
    EXPECT_EQ(forwarder.scriptMessageHandler(), handler);

    handler.reset();
    forwarder.didReceiveScriptMessage(controller, message);  // nothing happens, nothing breaks
    EXPECT_FALSE(forwarder.scriptMessageHandler());
}

// A game controller that hands the newer web view delegates of its own, and the harness that
// launches with it.
class DelegatingController : public BRSViewController {
public:
    // The engine asks the view controller for these delegates and installs them in place of its
    // own.
    std::shared_ptr<platform::WebViewUIDelegate> webViewUIDelegate() override { return ui; }
    std::shared_ptr<platform::WebViewNavigationDelegate> webViewNavigationDelegate() override { return navigation; }

    std::shared_ptr<platform::WebViewUIDelegate> ui = std::make_shared<BRSWKWebViewUIDelegate>("Game");
    std::shared_ptr<platform::WebViewNavigationDelegate> navigation =
        std::make_shared<platform::WebViewNavigationDelegate>();
};
class DelegatingHarness : public AppHarness {
protected:
    // Builds the app delegate by hand so the launched app runs DelegatingController; init runs
    // before the controller is handed to the delegate.
    std::shared_ptr<platform::ApplicationDelegate> makeDelegate() override {
        auto delegate = std::make_shared<BRSAppDelegate>();
        auto controller = std::make_shared<DelegatingController>();
        controller->init();
        delegate->setViewController(controller);
        return delegate;
    }
};

TEST(WKWebViewEngineHostTest, TheHostsDelegatesTakeTheEnginesPlace) {
    DelegatingHarness app;
    app.registerClass<BRSWKWebViewEngine>("BRSWKWebViewEngine").preference("BriselWebViewEngine", "BRSWKWebViewEngine");
    app.launch();
    app.runUntilIdle();
    auto controller = std::dynamic_pointer_cast<DelegatingController>(app.viewController());
    ASSERT_TRUE(controller);
    auto engine = std::dynamic_pointer_cast<BRSWKWebViewEngine>(controller->webViewEngine());
    ASSERT_TRUE(engine);
    // The host's UI and navigation delegates replace the engine's own on the web view.
    EXPECT_EQ(engine->wkWebView()->uiDelegate(), controller->ui);
    EXPECT_EQ(engine->wkWebView()->navigationDelegate(), controller->navigation);
}

}  // namespace
