#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Plugins/wkwebview-engine/BRSWKWebViewEngine.h"
#include "platform/core/Json.h"
#include "platform/core/Url.h"
#include "platform/core/UrlRequest.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/web/SimulatedPage.h"
#include "shell/BRSGestureHandler.h"
#include "shell/BRSHandleOpenURL.h"
#include "shell/BRSWebViewEngineProtocol.h"
#include "shell/internal/BRSViewController.h"
#include "tests/support/BridgedApp.h"
#include "tests/support/TestPlugins.h"

using platform::Json;
using platform::Url;

namespace {

const char* const kNewerEngine = "BRSWKWebViewEngine";

// A launched app with the bridge page behind its web view (engine: nullopt for the default, the older one).
struct SmallPluginsApp : BridgedApp {
    SmallPluginsApp() { app.registerClass<BRSWKWebViewEngine>(kNewerEngine); }
    SmallPluginsApp& launch(const std::optional<std::string>& engine = std::nullopt, bool run = true) {
        if (engine) app.preference("BriselWebViewEngine", *engine);
        BridgedApp::launch(run);
        return *this;
    }
};

TEST(SmallPluginsTest, ConsoleLogsLevelAndMessageAndNeverAnswers) {
    SmallPluginsApp t;
    t.app.feature("Console", "BRSLogger");
    t.launch();
    struct Case {
        Json arguments;
        std::string line;
    } cases[] = {
        {{"LOG", "hello"}, "hello"},
        {{"WARN", "hello"}, "WARN: hello"},
        {{"log", "hello"}, "log: hello"},                   // the level is compared exactly
        {{"ERROR", "100%@ %d %s %n"}, "ERROR: 100%@ %d %s %n"},  // the page's text is data
        {{"LOG"}, "(null)"},
        {{"INFO", 12}, "INFO: 12"},
        // Control characters are escaped: a NUL does not cut the line, a line feed does not start one.
        {{"LOG", std::string("a\0b", 3)}, "a\\u0000b"},
        {{"WARN", "one\ntwo\t\x7f\x01"}, "WARN: one\\ntwo\\t\\u007f\\u0001"},
    };
    for (const auto& c : cases) {
        t.app.log().clear();
        t.bridge.exec("Console", "logLevel", c.arguments);
        t.app.runUntilIdle();
        EXPECT_EQ(t.app.log().lines(), std::vector<std::string>{c.line}) << c.arguments.dump();
    }
    EXPECT_EQ(t.bridge.answerCount(), 0u);
}

TEST(SmallPluginsTest, LongPressRecogniserFollowsThePreferences) {
    struct Case {
        std::optional<std::string> longPress, touch3d;
        std::optional<double> duration;  // nullopt: nothing installed
    } cases[] = {
        {std::nullopt, std::nullopt, std::nullopt},
        {"true", std::nullopt, 0.44999998807907104},
        {"true", "true", 0.15000000596046448},
        {"true", "false", 0.44999998807907104},
        {"false", "true", std::nullopt},
        {std::nullopt, "true", std::nullopt},
    };
    for (const char* engine : {"BRSUIWebViewEngine", kNewerEngine}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(engine) + " " + c.longPress.value_or("-") + " " + c.touch3d.value_or("-"));
            SmallPluginsApp t;
            t.app.feature("LongPress", "BRSGestureHandler", true);
            if (c.longPress) t.app.preference("SuppressesLongPressGesture", *c.longPress);
            if (c.touch3d) t.app.preference("Suppresses3DTouchGesture", *c.touch3d);
            t.launch(engine);
            const auto handler = t.plugin<BRSGestureHandler>("BRSGestureHandler");
            const auto content = brs_scrollView(t.app.viewController()->webView())->subviews().front();
            if (!c.duration) {
                EXPECT_EQ(handler->lpgr(), nullptr);
                EXPECT_TRUE(content->gestureRecognizers().empty());
                continue;
            }
            ASSERT_NE(handler->lpgr(), nullptr);
            EXPECT_EQ(handler->lpgr()->minimumPressDuration(), *c.duration);
            EXPECT_EQ(handler->lpgr()->allowableMovement(), 200);
            ASSERT_EQ(content->gestureRecognizers().size(), 1u);
            EXPECT_EQ(content->gestureRecognizers().front(), handler->lpgr());
            handler->lpgr()->recognize();  // takes the press and does nothing else
        }
    }
}

TEST(SmallPluginsTest, LongPressFixLogsWhenTheWebViewHasNoSubviews) {
    SmallPluginsApp t;
    t.app.feature("LongPress", "BRSGestureHandler", true)
        .preference("SuppressesLongPressGesture", "YES")
        .preference("BriselWebViewEngine", "TestEngine")  // a web view that is a plain view
        .beforeLaunch(registerTestPlugins)
        .launch();
    t.app.runUntilIdle();
    EXPECT_TRUE(t.app.log().contains("No webview subviews found, not applying the longpress fix."));
    const auto handler =
        std::dynamic_pointer_cast<BRSGestureHandler>(t.app.viewController()->pluginObjects().at("BRSGestureHandler"));
    ASSERT_NE(handler, nullptr);
    EXPECT_NE(handler->lpgr(), nullptr);
}

// The hand-off scripts the page received, in order.
std::vector<std::string> handOffScripts(const platform::SimulatedPage& page) {
    std::vector<std::string> scripts;
    for (const auto& script : page.evaluatedScripts()) {
        if (script.starts_with("document.addEventListener('deviceready'")) scripts.push_back(script);
    }
    return scripts;
}

// What the page's handleOpenURL receives from a hand-off script: its one string argument.
std::optional<std::string> handedUrl(const std::string& script) {
    const std::string open = "handleOpenURL(";
    const std::string close = ");}});";
    const auto begin = script.rfind(open);
    if (begin == std::string::npos || !script.ends_with(close)) return std::nullopt;
    const auto text = script.substr(begin + open.size(), script.size() - begin - open.size() - close.size());
    const auto value = platform::parseJson(text);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

TEST(SmallPluginsTest, OpenedUrlsWaitForTheFirstPageThenGoAtOnce) {
    for (const char* engine : {"BRSUIWebViewEngine", kNewerEngine}) {
        SCOPED_TRACE(engine);
        SmallPluginsApp t;
        t.app.feature("HandleOpenUrl", "BRSHandleOpenURL", true);
        t.launch(engine, false);
        // Opened by other apps while the app starts: only the last one waits.
        t.app.device().openURLFromOtherApp(*Url::parse("game://first"));
        t.app.device().openURLFromOtherApp(*Url::parse("game://second"));
        EXPECT_TRUE(handOffScripts(*t.page).empty());
        t.app.runUntilIdle();
        auto scripts = handOffScripts(*t.page);
        ASSERT_EQ(scripts.size(), 1u);
        EXPECT_EQ(handedUrl(scripts[0]), "game://second");
        EXPECT_EQ(scripts[0],
                  "document.addEventListener('deviceready',function(){if(typeof handleOpenURL==='function')"
                  "{handleOpenURL(\"game://second\");}});");

        // After the first page every URL goes at once, and reloads do not make them wait again.
        const auto handler = t.plugin<BRSHandleOpenURL>("BRSHandleOpenURL");
        EXPECT_TRUE(handler->pageLoaded());
        static_cast<void>(t.app.viewController()->webViewEngine()->loadRequest(
            platform::UrlRequest(Url::fileUrl(t.app.bundlePath() + "/www/index.html"))));
        t.app.runUntilIdle();
        const std::string tricky = "game://open?q=%22a%5Cb%E2%80%A8&name='x'&then=);alert(1)//";
        t.app.device().openURLFromOtherApp(*Url::parse(tricky));
        t.app.runUntilIdle();
        scripts = handOffScripts(*t.page);
        ASSERT_EQ(scripts.size(), 2u);
        EXPECT_EQ(handedUrl(scripts[1]), tricky);
        EXPECT_EQ(handler->url(), std::nullopt);
    }
}

TEST(SmallPluginsTest, HandOffScriptCarriesAnyTextAsOneString) {
    // The platform's URLs hold no raw quote, backslash or line separator; the script must not rely on it.
    const std::string text = "game://x?q=\"a\\b\u2028c\u2029\n'</script>";
    const auto script = BRSHandleOpenURL::handOffScript(text);
    ASSERT_TRUE(script);
    EXPECT_EQ(handedUrl(*script), text);
    EXPECT_EQ(script->find("\u2028"), std::string::npos);  // no raw line separators in the script
    EXPECT_EQ(script->find("\u2029"), std::string::npos);
    EXPECT_EQ(script->find('\n'), std::string::npos);
    EXPECT_EQ(BRSHandleOpenURL::handOffScript("game://\xff"), std::nullopt);  // not UTF-8: nothing is sent
}

}  // namespace
