#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Plugins/status-bar/BRSStatusBar.h"
#include "Plugins/status-bar/BRSViewControllerStatusBar.h"
#include "Plugins/wkwebview-engine/BRSWKWebViewEngine.h"
#include "platform/core/UrlRequest.h"
#include "platform/ui/Application.h"
#include "platform/ui/Color.h"
#include "platform/ui/Window.h"
#include "platform/web/SimulatedPage.h"
#include "shell/BRSWebViewEngineProtocol.h"
#include "shell/internal/BRSViewController.h"
#include "tests/support/BridgedApp.h"

using platform::Application;
using platform::Color;
using platform::Json;
using platform::Rect;

namespace {

const Json kTap = {{"type", "tap"}};

// The app with the status bar plugin started at launch and the bridge page behind its web view.
struct StatusBarApp : BridgedApp {
    std::shared_ptr<BRSStatusBar> plugin;
    std::string events;  // the _ready callback id

    // newerEngine: the engine that resets plugins on every page load (the older one, on this
    // system version, only on the first).
    StatusBarApp& launch(const std::function<void(AppHarness&)>& configure = {}, bool newerEngine = false) {
        app.registerClass<BRSStatusBar>("BRSStatusBar").feature("StatusBar", "BRSStatusBar", true);
        if (newerEngine)
            app.registerClass<BRSWKWebViewEngine>("BRSWKWebViewEngine").preference("BriselWebViewEngine", "BRSWKWebViewEngine");
        if (configure) configure(app);
        BridgedApp::launch(false);
        plugin = BridgedApp::plugin<BRSStatusBar>("BRSStatusBar");
        runUntilIdle();
        return *this;
    }
    std::shared_ptr<platform::View> webView() const { return vc()->webView(); }
    std::shared_ptr<platform::View> strip() const { return plugin->statusBarBackgroundView(); }
    // The scroll view behind every other view of the controller.
    std::shared_ptr<platform::ScrollView> tapCatcher() const {
        return std::dynamic_pointer_cast<platform::ScrollView>(vc()->view()->subviews().front());
    }

    std::string ready() {
        events = bridge.exec("StatusBar", "_ready");
        app.runUntilIdle();
        return events;
    }
    void exec(const std::string& action, Json arguments = Json::array()) {
        bridge.exec("StatusBar", action, std::move(arguments));
        app.runUntilIdle();
    }
    // The messages of the events sent so far (every one with status OK and keep-callback set).
    std::vector<Json> eventMessages() const {
        std::vector<Json> messages;
        for (const auto& answer : bridge.answers(events)) {
            EXPECT_EQ(answer.status, 1);
            EXPECT_TRUE(answer.keepCallback);
            messages.push_back(answer.message);
        }
        return messages;
    }
    bool stripIsShown() const { return strip()->superview() == webView()->superview() && !strip()->isHidden(); }
};

Color rgb(int red, int green, int blue) { return Color{red / 255.0, green / 255.0, blue / 255.0, 1}; }

TEST(StatusBarTest, ReadyReportsVisibilityAndTheEventsFollowTheBar) {
    StatusBarApp t;
    t.launch();
    const Rect launchFrame = t.webView()->frame();
    t.ready();
    EXPECT_EQ(t.eventMessages(), std::vector<Json>{true});
    // Without the overlay preference nothing moves.
    EXPECT_TRUE(t.plugin->statusBarOverlaysWebView());
    EXPECT_EQ(t.webView()->frame(), launchFrame);

    // Two taps: two events, and the catcher, the only scroll view that scrolls to top, stays put.
    EXPECT_FALSE(brs_scrollView(t.webView())->scrollsToTop());
    EXPECT_TRUE(t.app.device().tapStatusBar());
    EXPECT_TRUE(t.app.device().tapStatusBar());
    t.app.runUntilIdle();
    EXPECT_EQ(t.tapCatcher()->contentOffset(), (platform::Point{0, 667}));
    EXPECT_EQ(t.tapCatcher()->contentSize(), (platform::Size{375, 1334}));

    t.exec("hide");
    EXPECT_TRUE(Application::shared().isStatusBarHidden());
    EXPECT_FALSE(t.plugin->statusBarVisible());
    EXPECT_TRUE(t.strip()->isHidden());
    t.exec("hide");  // already hidden: no event
    t.exec("show");
    EXPECT_FALSE(Application::shared().isStatusBarHidden());
    EXPECT_EQ(t.eventMessages(), (std::vector<Json>{true, kTap, kTap, false, true}));
}

TEST(StatusBarTest, WebViewFrameFollowsTheOverlayPreferenceAndTheBarHeight) {
    struct Case {
        std::optional<std::string> overlays;
        double barHeight;
        Rect expected;
    } cases[] = {
        {"true", 20, {0, 0, 375, 667}},   // the page starts at the top under the usual bar
        {"true", 40, {0, 20, 375, 647}},  // a call bar pushes it down by the excess
        {"false", 20, {0, 20, 375, 647}},
        {"false", 0, {0, 20, 375, 647}},  // a bar without height still counts as 20
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(*c.overlays + " " + std::to_string(c.barHeight));
        StatusBarApp t;
        t.launch([&](AppHarness& app) {
            app.preference("StatusBarOverlaysWebView", *c.overlays);
            app.device().setStatusBarFrame({0, 0, 375, c.barHeight});
        });
        t.ready();
        EXPECT_EQ(t.webView()->frame(), c.expected);
        EXPECT_EQ(t.plugin->statusBarOverlaysWebView(), *c.overlays == "true");
        if (*c.overlays == "false") {
            EXPECT_TRUE(t.stripIsShown());
            EXPECT_EQ(t.strip()->frame(), Rect(0, 0, 375, c.barHeight));
            EXPECT_EQ(t.webView()->superview()->subviews().back(), t.strip());
            EXPECT_EQ(t.strip()->autoresizingMask(), 34u);
        }
    }
}

TEST(StatusBarTest, StripFollowsHideShowAndTheBarFrameLater) {
    StatusBarApp t;
    t.launch([](AppHarness& app) {
        app.preference("StatusBarOverlaysWebView", "false").preference("StatusBarBackgroundColor", "#336699");
    });
    t.ready();
    EXPECT_EQ(t.strip()->backgroundColor(), rgb(0x33, 0x66, 0x99));

    t.exec("hide");
    EXPECT_EQ(t.strip()->superview(), nullptr);
    EXPECT_TRUE(t.strip()->isHidden());
    EXPECT_EQ(t.webView()->frame(), Rect(0, 0, 375, 667));  // no bar wanted: the top stays where it was
    t.exec("show");
    EXPECT_TRUE(t.stripIsShown());
    EXPECT_EQ(t.strip()->frame(), Rect(0, 0, 375, 20));
    EXPECT_EQ(t.webView()->frame(), Rect(0, 20, 375, 647));

    // A taller bar: the web view follows 100 ms later.
    t.app.device().setStatusBarFrame({0, 0, 375, 40});
    t.app.loop().runFor(std::chrono::milliseconds(99));
    EXPECT_EQ(t.webView()->frame(), Rect(0, 20, 375, 647));
    t.app.loop().runFor(std::chrono::milliseconds(1));
    EXPECT_EQ(t.webView()->frame(), Rect(0, 40, 375, 627));
}

TEST(StatusBarTest, DeferredResizeDoesNotKeepThePluginAlive) {
    StatusBarApp t;
    t.launch();
    const std::weak_ptr<BRSStatusBar> weak = t.plugin;
    t.plugin.reset();
    t.app.device().setStatusBarFrame({0, 0, 375, 40});
    t.vc()->teardown();
    EXPECT_TRUE(weak.expired());
    t.app.loop().runFor(std::chrono::milliseconds(200));  // the pending resize finds nothing to do
}

TEST(StatusBarTest, HexColoursAndColourNames) {
    StatusBarApp t;
    t.launch();
    t.exec("overlaysWebView", {false});  // a JSON boolean counts as a number
    EXPECT_FALSE(t.plugin->statusBarOverlaysWebView());
    ASSERT_TRUE(t.stripIsShown());

    struct Case {
        Json argument;
        std::optional<Color> stored;  // nullopt: ignored, the previous colour stays
    } cases[] = {
        {"#FFF", std::nullopt},                   // too short
        {"00FF00", std::nullopt},                 // no "#"
        {"#00FF00", rgb(0, 255, 0)},
        {"#80FF0000", rgb(255, 0, 0)},            // the alpha pair is ignored
        {"#0000ff", rgb(0, 0, 255)},
        {"#\u00e9\u00e9\u00e9\u00e9", std::nullopt},  // 9 bytes, but 5 characters: too short
        {42, rgb(0, 0, 0)},                       // not text: "#000000"
    };
    std::optional<Color> expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument.dump());
        t.exec("backgroundColorByHexString", {c.argument});
        if (c.stored) expected = c.stored;
        EXPECT_EQ(t.plugin->statusBarBackgroundColor(), expected);
        EXPECT_EQ(t.strip()->backgroundColor(), expected);
    }

    // By name: only the strip is coloured; the stored colour comes back with the next strip.
    t.exec("backgroundColorByHexString", {"#336699"});
    t.exec("backgroundColorByName", {"red"});
    EXPECT_EQ(t.strip()->backgroundColor(), Color::named("red"));
    t.exec("backgroundColorByName", {"notAColor"});
    t.exec("backgroundColorByName", {"redColor"});
    EXPECT_EQ(t.strip()->backgroundColor(), Color::named("red"));
    t.exec("backgroundColorByName", {7});  // not text: black
    EXPECT_EQ(t.strip()->backgroundColor(), Color::named("black"));
    EXPECT_EQ(t.plugin->statusBarBackgroundColor(), rgb(0x33, 0x66, 0x99));

    t.exec("overlaysWebView", {"yes please"});  // not a number: YES
    EXPECT_TRUE(t.plugin->statusBarOverlaysWebView());
    EXPECT_EQ(t.strip()->superview(), nullptr);
    t.exec("overlaysWebView", {0});
    EXPECT_TRUE(t.stripIsShown());
    EXPECT_EQ(t.strip()->backgroundColor(), rgb(0x33, 0x66, 0x99));
}

TEST(StatusBarTest, BackgroundPreferenceSkipsItsFirstCharacterWhateverItIs) {
    struct Case {
        std::string preference;
        Color expected;
    } cases[] = {
        {"#FF8000", rgb(255, 128, 0)},
        {"FF8000", rgb(0x0F, 0x80, 0x00)},  // the first digit is lost: 0x0F8000
        {"F", rgb(0, 0, 0)},
        {"", rgb(0, 0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("\"" + c.preference + "\"");
        StatusBarApp t;
        t.launch([&](AppHarness& app) { app.preference("StatusBarBackgroundColor", c.preference); });
        EXPECT_EQ(t.plugin->statusBarBackgroundColor(), c.expected);
        EXPECT_EQ(t.strip()->backgroundColor(), c.expected);
    }
}

TEST(StatusBarTest, StylesGoThroughTheViewControllerOrTheApplication) {
    struct Case {
        std::string action;
        int style;
    } cases[] = {
        {"styleLightContent", 1}, {"styleDefault", 0},    {"styleBlackTranslucent", 1},
        {"styleDefault", 0},      {"styleBlackOpaque", 1},
    };
    for (const bool controllerBased : {true, false}) {
        SCOPED_TRACE(controllerBased ? "controller-based" : "application-based");
        StatusBarApp t;
        t.launch([&](AppHarness& app) {
            app.preference("StatusBarStyle", "LightContent");
            if (!controllerBased) app.info("UIViewControllerBasedStatusBarAppearance", false);
        });
        auto& application = Application::shared();
        EXPECT_EQ(application.viewControllerBasedStatusBarAppearance(), controllerBased);
        EXPECT_EQ(t.plugin->uiviewControllerBasedStatusBarAppearance(), controllerBased);
        EXPECT_EQ(application.statusBarStyle(), 1);  // from the preference
        for (const auto& c : cases) {
            t.exec(c.action);
            EXPECT_EQ(application.statusBarStyle(), c.style) << c.action;
        }
        t.exec("hide");
        EXPECT_TRUE(application.isStatusBarHidden());
        // The controller's wish is stored only when the controller decides.
        EXPECT_EQ(storedStatusBarHidden(*t.vc()), controllerBased ? std::optional<bool>(true) : std::nullopt);
        EXPECT_EQ(statusBarHiddenAnswer(*t.vc()), controllerBased);
        t.exec("show");
        EXPECT_FALSE(application.isStatusBarHidden());
    }
}

TEST(StatusBarTest, ResetStopsEventsUntilReady) {
    StatusBarApp t;
    t.launch({}, true);
    t.ready();
    t.app.device().tapStatusBar();
    t.app.runUntilIdle();
    EXPECT_EQ(t.eventMessages(), (std::vector<Json>{true, kTap}));

    // A new top-level page load resets the plugins.
    static_cast<void>(t.vc()->webViewEngine()->loadRequest(
        platform::UrlRequest(platform::Url::fileUrl(t.app.bundlePath() + "/www/index.html"))));
    t.app.runUntilIdle();
    EXPECT_EQ(t.plugin->eventsCallbackId(), std::nullopt);
    t.app.device().tapStatusBar();
    t.exec("hide");
    EXPECT_EQ(t.eventMessages().size(), 2u);
    EXPECT_EQ(t.bridge.answerCount(), 2u);

    const std::string old = t.events;
    t.ready();
    t.app.device().tapStatusBar();
    t.app.runUntilIdle();
    EXPECT_NE(t.events, old);
    EXPECT_EQ(t.eventMessages(), (std::vector<Json>{false, kTap}));
}

}  // namespace
