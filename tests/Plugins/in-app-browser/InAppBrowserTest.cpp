/*
 * Drives the in-app browser plugin end to end through the shell's command bridge. Each test
 * launches a BridgedApp with the plugin registered, sends open, close, show, hide and inject
 * commands by name, runs until idle and checks the answers each callback received, as BridgeAnswer
 * values of status, message and whether the callback is kept. The window and its SimulatedPage are
 * reached through the plugin instance the shell holds, so they read as empty once the plugin has
 * let the window go. Subclasses change the device version or preferences by passing a hook to
 * launch from their own SetUp.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Plugins/in-app-browser/BRSInAppBrowser.h"
#include "Plugins/in-app-browser/BRSInAppBrowserWire.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/CookieStorage.h"
#include "platform/web/SimulatedPage.h"
#include "platform/web/WebCookies.h"
#include "shell/BRSNotifications.h"
#include "shell/BRSUserAgentUtil.h"
#include "shell/BRSWebViewEngineProtocol.h"
#include "shell/internal/BRSViewController.h"
#include "tests/support/BridgedApp.h"

using platform::Json;
using platform::SimulatedPage;
using platform::Url;

namespace {

using LoadEvent = SimulatedPage::LoadEvent;

Url url(const std::string& text) { return *Url::parse(text); }

class InAppBrowserTest : public ::testing::Test {
public:
    // Registers the plugin class under its feature name before the hook runs, so a hook can adjust
    // the harness but still launches the same plugin; each SetUp calls this once.
    void launch(const std::function<void(AppHarness&)>& configure = {}) {
        app.registerClass<BRSInAppBrowser>(BRSInAppBrowser::kClassName).feature("InAppBrowser", BRSInAppBrowser::kClassName);
        if (configure) configure(app);
        mainPage = bridged.launch().page;
    }
    void SetUp() override { launch(); }

    // Running until idle after each command lets the plugin's answers and any page loads land
    // before the test looks.
    std::string exec(const std::string& action, Json arguments = Json::array()) {
        auto id = bridge.exec("InAppBrowser", action, std::move(arguments));
        app.runUntilIdle();
        return id;
    }
    // The target defaults to the plugin's window rather than the game's web view.
    std::string open(const std::string& address, const std::string& target = "_blank", const std::string& options = "") {
        return exec("open", Json::array({address, target, options}));
    }
    std::shared_ptr<BRSInAppBrowser> plugin() {
        // The shell holds the plugin instance; its window is null before an open and after a
        // close.
        return std::dynamic_pointer_cast<BRSInAppBrowser>(app.viewController()->getCommandInstance("InAppBrowser"));
    }
    std::shared_ptr<BRSInAppBrowserViewController> window() { return plugin()->inAppBrowserViewController(); }
    std::shared_ptr<SimulatedPage> page() { return SimulatedPage::of(*window()->webView()); }
    // Shown means the window exists and something presents it; a hidden window exists but is not
    // presented.
    bool shown() { return window() && window()->presentingViewController() != nullptr; }
    // The messages of the answers a callback received.
    std::vector<Json> messages(const std::string& id) {
        std::vector<Json> out;
        for (const auto& a : bridge.answers(id)) out.push_back(a.message);
        return out;
    }

    BridgedApp bridged;
    AppHarness& app = bridged.app;
    BridgePage& bridge = bridged.bridge;
    std::shared_ptr<SimulatedPage> mainPage;
};

TEST_F(InAppBrowserTest, TheWindowTargetOpensTheWindowAndReportsItsLoads) {
    const auto id = open("https://example.org/a");
    ASSERT_TRUE(window());
    EXPECT_TRUE(shown());
    const auto answers = bridge.answers(id);
    // Open answers status 1 three times with the callback kept: once with no message when the
    // window opens, then a loadstart and a loadstop for the URL.
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[0], (BridgeAnswer{1, nullptr, true}));
    EXPECT_EQ(answers[1], (BridgeAnswer{1, Json{{"type", "loadstart"}, {"url", "https://example.org/a"}}, true}));
    EXPECT_EQ(answers[2], (BridgeAnswer{1, Json{{"type", "loadstop"}, {"url", "https://example.org/a"}}, true}));

    // close sends exit as the final answer and lets the callback go; a second close only logs and
    // answers nothing.
    exec("close");
    EXPECT_FALSE(window());
    ASSERT_EQ(bridge.answers(id).size(), 4u);
    const BridgeAnswer exit{1, Json{{"type", "exit"}}, false};
    EXPECT_EQ(bridge.answers(id)[3], exit);
    exec("close");
    EXPECT_TRUE(app.log().contains("IAB.close() called but it was already closed."));
    EXPECT_EQ(bridge.answers(id).size(), 4u);
}

TEST_F(InAppBrowserTest, TheWindowAsksTheGamesControllerAboutRotation) {
    open("https://example.org/");
    ASSERT_TRUE(window());
    // The window's orientation delegate is the game's view controller itself, so rotation follows
    // the game.
    const std::shared_ptr<BRSScreenOrientationDelegate> game = app.viewController();
    EXPECT_EQ(window()->orientationDelegate(), game);
}

TEST_F(InAppBrowserTest, TargetsAndArgumentsChooseWhereTheUrlOpens) {
    // "_self": the game's web view, relative to its page.
    const auto before = mainPage->loads().size();
    // With one argument the target is "_self": the URL is resolved against the game page's current
    // URL, loaded in the game's web view, and answered with no message.
    auto id = exec("open", Json::array({"page2.html"}));
    ASSERT_EQ(mainPage->loads().size(), before + 1);
    EXPECT_EQ(mainPage->loads().back().request->url,
              Url::parse("page2.html", *app.viewController()->webViewEngine()->URL()));
    EXPECT_EQ(bridge.answers(id).front(), (BridgeAnswer{1, nullptr, true}));

    // "_system": every plugin hears of the URL before the system opens it.
    std::vector<std::size_t> openedWhenPosted;
    // Records how many URLs the device had opened each time the open-URL notification is posted;
    // {0, 1} means each notice came before its own system open.
    platform::NotificationCenter::defaultCenter().addObserver(BRSPluginHandleOpenURLNotification, nullptr,
                                                              [&](const platform::Notification&) {
                                                                  openedWhenPosted.push_back(app.device().openedUrls().size());
                                                              });
    open("https://example.org/sys", "_system");
    // A "_blank" link to the store's web host also goes to the system, so neither open makes a
    // window.
    open(std::string("https://") + platform::kAppStoreWebHost + "/app/1", "_blank");  // the store's: the system
    EXPECT_EQ(openedWhenPosted, (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(app.device().openedUrls().size(), 2u);
    EXPECT_FALSE(window());

    // Wrong or missing arguments answer status 9 and keep the callback; a target that is no text is "_self".
    for (const Json& arguments : {Json::array(), Json::array({nullptr}), Json::array({42}), Json::array({"http://[x"})}) {
        id = exec("open", arguments);
        EXPECT_EQ(bridge.answer(id), (BridgeAnswer{9, "incorrect number of arguments", true})) << arguments;
    }
    // A number as the target falls back to "_self", so page3.html loads in the game's page.
    exec("open", Json::array({"page3.html", 7}));
    EXPECT_EQ(mainPage->loads().back().request->url->lastPathComponent(), "page3.html");
    // Only an exact "_self" means the game's web view: an empty target and "_SELF" both open the
    // window.
    for (const char* target : {"", "_SELF"}) {
        open("https://example.org/other", target);
        EXPECT_TRUE(window()) << target;
    }
}

TEST_F(InAppBrowserTest, AReusedWindowNavigatesAndSendsLaterEventsToTheNewCallback) {
    // A second open while shown reuses the window, logs that it was already shown, and sends every
    // later event, exit included, to the second callback; the first keeps its three answers.
    const auto first = open("https://example.org/1");
    const auto firstWindow = window();
    const auto second = open("https://example.org/2");
    EXPECT_EQ(window(), firstWindow);
    EXPECT_TRUE(app.log().contains("Tried to show IAB while already shown"));
    EXPECT_EQ(bridge.answers(first).size(), 3u);  // nothing after the second open
    EXPECT_EQ(messages(second).back(), (Json{{"type", "loadstop"}, {"url", "https://example.org/2"}}));
    exec("close");
    EXPECT_EQ(bridge.answers(first).size(), 3u);  // no exit either
    EXPECT_EQ(messages(second).back(), (Json{{"type", "exit"}}));
}

TEST_F(InAppBrowserTest, HiddenHideShowAndTheStatusBarStyle) {
    auto& application = platform::Application::shared();
    // With application-based status bar appearance the plugin sets the style itself. hidden=yes
    // loads the page off screen, so loadstop arrives while shown() is false.
    application.setViewControllerBasedStatusBarAppearance(false);  // the application's style rules
    application.setStatusBarStyle(platform::StatusBarStyleLightContent);
    const auto id = open("https://example.org/", "_blank", "hidden=yes");
    EXPECT_FALSE(shown());
    EXPECT_EQ(messages(id).back()["type"], "loadstop");  // loads while off screen
    exec("hide");
    EXPECT_TRUE(app.log().contains("Tried to hide IAB while already hidden"));

    // show switches to the window's default style, and close restores the light style saved at
    // show.
    exec("show");
    EXPECT_TRUE(shown());
    EXPECT_EQ(application.statusBarStyle(), platform::StatusBarStyleDefault);  // the window's
    exec("close");
    EXPECT_EQ(application.statusBarStyle(), platform::StatusBarStyleLightContent);  // put back
    EXPECT_EQ(application.keyWindow(), app.viewController()->viewWindow());

    // An open without hidden shows at once. After hide, the saved style reads -1, and a close that
    // follows a hide leaves the application's style alone.
    open("https://example.org/");
    exec("hide");
    EXPECT_FALSE(shown());
    EXPECT_EQ(plugin()->previousStatusBarStyle(), -1);
    exec("show");
    EXPECT_TRUE(shown());
    exec("hide");
    application.setStatusBarStyle(platform::StatusBarStyleLightContent);
    exec("close");
    EXPECT_EQ(application.statusBarStyle(), platform::StatusBarStyleLightContent);  // not changed after hide
    // Once closed, show and hide only log.
    exec("show");
    exec("hide");
    EXPECT_TRUE(app.log().contains("Tried to show IAB after it was closed."));
    EXPECT_TRUE(app.log().contains("Tried to hide IAB after it was closed."));
}

// A second page with one frame in the window: how many loadstop events it gives.
std::size_t loadStopsOfAPageWithAFrame(InAppBrowserTest& test);

// From version 12, the frame's finish and the main finish each give a loadstop, for 2.
TEST_F(InAppBrowserTest, FromSystemVersion12EveryFinishGivesLoadStop) { EXPECT_EQ(loadStopsOfAPageWithAFrame(*this), 2u); }

class OlderSystemTest : public InAppBrowserTest {
protected:
    void SetUp() override {
        // The version is set through the launch hook, before the plugin starts; below 12 the same
        // page yields a single loadstop.
        launch([](AppHarness& harness) { harness.device().setSystemVersion("11.4"); });
    }
};

TEST_F(OlderSystemTest, BelowSystemVersion12APageGivesOneLoadStop) { EXPECT_EQ(loadStopsOfAPageWithAFrame(*this), 1u); }

TEST_F(InAppBrowserTest, AnAnnouncedResetOfTheGamesWebViewClosesTheWindow) {
    const auto id = open("https://example.org/");
    // The reset notification carries the game's web view as its object, and the plugin closes the
    // window and answers exit; a second post finds it closed and only logs.
    platform::NotificationCenter::defaultCenter().post(BRSPluginResetNotification,
                                                       std::shared_ptr<void>(app.viewController()->webView()));
    app.runUntilIdle();
    EXPECT_FALSE(window());
    EXPECT_EQ(messages(id).back(), (Json{{"type", "exit"}}));
    platform::NotificationCenter::defaultCenter().post(BRSPluginResetNotification,
                                                       std::shared_ptr<void>(app.viewController()->webView()));
    EXPECT_TRUE(app.log().contains("IAB.close() called but it was already closed."));
}

TEST_F(InAppBrowserTest, InjectionsEvaluateTheirTemplatesExactly) {
    open("https://example.org/");
    // Each injection first evaluates this bootstrap, which creates the hidden bridge frame if the
    // page lacks one, followed by the frame-loading suffix from the wire constants.
    const std::string bootstrap =
        "(function(d){_brsIframeBridge=d.getElementById('_brsIframeBridge');if(!_brsIframeBridge) {var e = "
        "_brsIframeBridge = d.createElement('iframe');e.id='_brsIframeBridge'; "
        "e.style.display='none';d.body.appendChild(e);}})(document);" +
        std::string(BRSInAppBrowserWire::kBridgeFrameLoadsAtOnce);
    struct Case {
        const char* action;
        Json callbackId;
        const char* source;
        std::string script;
    };
    // "INVALID" and null pick the template with no callback, so script code then runs bare. Any
    // other id, even "Odd%@Id", is written into the return URL as it is. A %@ inside the source
    // stays literal, while its quotes, backslash and newline are escaped into the JavaScript
    // string.
    const Case cases[] = {
        {"injectScriptCode", "InAppBrowser5", "1+1",
         "_brsIframeBridge.src='vek-iab://InAppBrowser5/'+encodeURIComponent(JSON.stringify([eval(\"1+1\")]));"},
        {"injectScriptCode", "INVALID", "1+1", "1+1"},
        {"injectScriptCode", "InAppBrowser5", "'%@' + \"\\\n",
         "_brsIframeBridge.src='vek-iab://InAppBrowser5/'+encodeURIComponent(JSON.stringify([eval(\"'%@' + \\\"\\\\\\n\")]));"},
        {"injectScriptFile", "InAppBrowser6", "a.js",
         "(function(d) { var c = d.createElement('script'); c.src = \"a.js\"; c.onload = function() { "
         "_brsIframeBridge.src='vek-iab://InAppBrowser6'; }; d.body.appendChild(c); })(document)"},
        {"injectScriptFile", nullptr, "a.js",
         "(function(d) { var c = d.createElement('script'); c.src = \"a.js\"; d.body.appendChild(c); })(document)"},
        {"injectStyleCode", "Odd%@Id", "p{}",
         "(function(d) { var c = d.createElement('style'); c.innerHTML = \"p{}\"; c.onload = function() { "
         "_brsIframeBridge.src='vek-iab://Odd%@Id'; }; d.body.appendChild(c); })(document)"},
        {"injectStyleCode", "INVALID", "p{}",
         "(function(d) { var c = d.createElement('style'); c.innerHTML = \"p{}\"; d.body.appendChild(c); })(document)"},
        {"injectStyleFile", "InAppBrowser7", "s.css",
         "(function(d) { var c = d.createElement('link'); c.rel='stylesheet'; c.type='text/css'; c.href = \"s.css\"; "
         "c.onload = function() { _brsIframeBridge.src='vek-iab://InAppBrowser7'; }; d.body.appendChild(c); })(document)"},
        {"injectStyleFile", nullptr, "s.css",
         "(function(d) { var c = d.createElement('link'); c.rel='stylesheet', c.type='text/css'; c.href = \"s.css\"; "
         "d.body.appendChild(c); })(document)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.action) + " " + c.callbackId.dump());
        const auto before = page()->evaluatedScripts().size();
        // send passes the callback id as raw JSON, so null can be tried, unlike exec, which makes
        // its own id.
        bridge.send(c.callbackId, "InAppBrowser", c.action, Json::array({c.source}));
        app.runUntilIdle();
        const auto& scripts = page()->evaluatedScripts();
        // Each injection evaluates exactly two scripts: the bootstrap, then the template.
        ASSERT_EQ(scripts.size(), before + 2);
        EXPECT_EQ(scripts[before], bootstrap);
        EXPECT_EQ(scripts[before + 1], c.script);
    }
    const auto before = page()->evaluatedScripts().size();
    exec("injectScriptCode");  // no source: nothing is evaluated, one line is logged
    EXPECT_EQ(page()->evaluatedScripts().size(), before);
    EXPECT_TRUE(app.log().contains("InAppBrowser: an inject action without a source does nothing"));
}

TEST_F(InAppBrowserTest, OnlyAnswersThatWereAskedForComeBackOverTheReturnChannel) {
    const auto openId = open("https://example.org/");
    struct Case {
        const char* path;      // after "vek-iab://<id>"
        bool pending;          // the id belongs to a waiting injection
        std::optional<BridgeAnswer> answer;
        bool loads;
    };
    const Case cases[] = {
        {"/%5B2%5D", true, BridgeAnswer{1, Json::array({2}), false}, false},
        {"/%7B%22a%22%3A1%7D", true, BridgeAnswer{8, nullptr, false}, false},  // an object
        {"", true, BridgeAnswer{1, Json::array(), false}, false},
        {"/", true, BridgeAnswer{1, Json::array(), false}, false},
        {"/not%20json", true, BridgeAnswer{8, nullptr, false}, false},
        {"/%5B2%5D%00%5B3%5D", true, BridgeAnswer{8, nullptr, false}, false},  // text after a NUL
        {"/%5B2%5D", false, std::nullopt, false},  // not waiting (never asked, or answered)
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string id = "InAppBrowser999";
        // Only an injection that sent a callback id waits for an answer; InAppBrowser999 was never
        // issued.
        if (c.pending) id = bridge.exec("InAppBrowser", "injectScriptCode", Json::array({"2"}));
        app.runUntilIdle();
        const auto answers = bridge.answers(id).size();
        // The answer arrives as a navigation of the hidden bridge frame.
        page()->navigate(url("vek-iab://" + id + c.path), platform::NavigationType::Other, "_brsIframeBridge");
        app.runUntilIdle();
        EXPECT_EQ(page()->decisions().back().allowed, c.loads);
        if (c.answer) {
            ASSERT_EQ(bridge.answers(id).size(), answers + 1);
            EXPECT_EQ(bridge.answers(id).back(), *c.answer);
        } else {
            EXPECT_EQ(bridge.answers(id).size(), answers);
        }
        // The same answer again is refused and ignored.
        page()->navigate(url("vek-iab://" + id + c.path), platform::NavigationType::Other, "_brsIframeBridge");
        app.runUntilIdle();
        EXPECT_EQ(page()->decisions().back().allowed, false);
        EXPECT_EQ(bridge.answers(id).size(), answers + (c.answer ? 1u : 0u));
    }
    // The open command's id is never answered here; an id outside the pattern is no answer of
    // ours (the plugin lets it through, to the page-load wrapper's rule for frames).
    const auto openAnswers = bridge.answers(openId).size();
    page()->navigate(url("vek-iab://" + openId + "/%5B%5D"), platform::NavigationType::Other, "_brsIframeBridge");
    page()->navigate(url("vek-iab://InAppBrowser12345678901/%5B%5D"), platform::NavigationType::Other, "f2");
    app.runUntilIdle();
    const auto& decisions = page()->decisions();
    // decisions[size - 2] is the open id's navigation; the last one, to frame f2, is not checked.
    EXPECT_EQ(decisions[decisions.size() - 2].allowed, false);
    EXPECT_EQ(bridge.answers(openId).size(), openAnswers);
    EXPECT_TRUE(bridge.answers("InAppBrowser12345678901").empty());
}

TEST_F(InAppBrowserTest, AppStoreLinksInTheWindowGoToTheSystem) {
    open("https://example.org/");
    // The itms-apps link is refused in the window and handed to the system to open.
    page()->navigate(url("itms-apps://store.example/app/1"));
    app.runUntilIdle();
    EXPECT_EQ(page()->decisions().back().allowed, false);
    ASSERT_FALSE(app.device().openedUrls().empty());
    EXPECT_EQ(app.device().openedUrls().back().absoluteString(), "itms-apps://store.example/app/1");
}

TEST_F(InAppBrowserTest, CookieOptionsClearTheSharedCookiesButTheFileCookies) {
    using std::chrono::system_clock;
    auto& cookies = platform::CookieStorage::shared();
    const auto later = system_clock::now() + std::chrono::hours(24);
    auto fill = [&] {
        cookies.removeAllCookies();
        // Three cookies: a session one with no expiry, a persistent one that expires a day later,
        // and one in the spared domain.
        cookies.setCookie({"session", "1", "example.org", "/", std::nullopt});
        cookies.setCookie({"persistent", "1", "example.org", "/", later});
        cookies.setCookie({"files", "1", BRSInAppBrowser::kSparedCookieDomain, "/", std::nullopt});
    };
    auto names = [&] {
        std::vector<std::string> out;
        for (const auto& c : cookies.cookies()) out.push_back(c.name);
        return out;
    };
    fill();
    // clearsessioncache drops only cookies without an expiry, while clearcache drops every cookie
    // outside the spared domain.
    open("https://example.org/", "_blank", "clearsessioncache=yes");
    EXPECT_EQ(names(), (std::vector<std::string>{"persistent", "files"}));
    fill();
    open("https://example.org/", "_blank", "clearcache=yes");
    EXPECT_EQ(names(), (std::vector<std::string>{"files"}));
}

// While the engine deletes the cookies an open asked to clear, later actions wait and then take
// effect in the order called; each open answers at once.
TEST_F(InAppBrowserTest, ActionsAfterACookieClearingOpenWaitForItInOrder) {
    platform::WebCookies::Done deleted;
    // The deleter keeps the engine's completion instead of calling it, so the cookie clear stays
    // unfinished until the test calls deleted().
    platform::WebCookies::setDeleter(
        [&](bool, const std::string&, platform::WebCookies::Done done) { deleted = std::move(done); });
    const auto first = open("https://example.org/b", "_blank", "clearcache=yes");
    exec("hide");
    const auto second = open("https://example.org/c");
    // Both opens answer status 1 at once with the callback kept, although neither has loaded yet.
    EXPECT_EQ(bridge.answers(first), (std::vector<BridgeAnswer>{{1, nullptr, true}}));
    EXPECT_EQ(bridge.answers(second), (std::vector<BridgeAnswer>{{1, nullptr, true}}));
    EXPECT_TRUE(page()->loads().empty()) << "nothing loads before the cookies are gone";
    EXPECT_FALSE(shown());

    ASSERT_TRUE(deleted);
    // Finishing the deletion runs the waiting actions in call order: the first open loads b and
    // shows, hide hides it, and the second open loads c in the same window. No already-hidden line
    // is logged, because the hide ran after the show.
    deleted();
    app.runUntilIdle();
    std::vector<std::string> loaded;
    for (const auto& load : page()->loads()) loaded.push_back(load.request->url->absoluteString());
    EXPECT_EQ(loaded, (std::vector<std::string>{"https://example.org/b", "https://example.org/c"}));
    EXPECT_FALSE(shown()) << "hidden after it was shown";
    EXPECT_FALSE(app.log().contains("Tried to hide IAB while already hidden"));
    EXPECT_EQ(bridge.answers(first).size(), 1u) << "later events go to the later open";

    // A page that calls too much meanwhile: the surplus is dropped, and an open says so.
    open("https://example.org/d", "_blank", "clearcache=yes");
    // A new clearing open starts another unfinished deletion. kWaitingActionLimit shows then fill
    // the queue, so the next open is refused with status 9, callback kept, and a log line.
    for (std::size_t i = 0; i < BRSInAppBrowser::kWaitingActionLimit; ++i) exec("show");
    const auto dropped = open("https://example.org/e");
    EXPECT_EQ(bridge.answers(dropped), (std::vector<BridgeAnswer>{{9, "too many browser actions wait", true}}));
    EXPECT_TRUE(app.log().contains("InAppBrowser: too many actions wait for cookies to be cleared; open was dropped"));
}

class InAppBrowserSettingsTest : public InAppBrowserTest {
protected:
    void SetUp() override {
        // AppendUserAgent is set as a preference in the hook, before launch.
        launch([](AppHarness& harness) { harness.preference("AppendUserAgent", "Game/2"); });
    }
};

TEST_F(InAppBrowserSettingsTest, TheWindowsUserAgentIsTheDefaultWithTheAppendedTextAndOptionsReachTheWebView) {
    open("https://example.org/", "_blank",
         "mediaplaybackrequiresuseraction=yes,allowinlinemediaplayback=yes,disallowoverscroll=yes,"
         "closebuttoncaption=Back,presentationstyle=formsheet");
    // The appended text follows the original agent directly, with no separator, and the first load
    // sends that agent.
    EXPECT_EQ(window()->userAgent(), BRSUserAgentUtil::originalUserAgent() + "Game/2");
    EXPECT_EQ(page()->loads().front().userAgent, window()->userAgent());
    const auto& webView = window()->webView();
    // Each option reaches one setting: playback needs a user action, inline playback is allowed,
    // disallowoverscroll turns off bouncing, the caption titles the close button, and formsheet is
    // the presented controller's style.
    EXPECT_TRUE(webView->mediaPlaybackRequiresUserAction());
    EXPECT_TRUE(webView->allowsInlineMediaPlayback());
    EXPECT_FALSE(webView->scrollView()->bounces());
    EXPECT_FALSE(webView->servesUrlLoadingHandlers());
    EXPECT_EQ(window()->closeButton()->title(), "Back");
    EXPECT_EQ(window()->presentingViewController()->presentedViewController()->modalPresentationStyle(),
              platform::ModalPresentationFormSheet);
}

std::size_t loadStopsOfAPageWithAFrame(InAppBrowserTest& test) {
    // Opens a window, holds loads, then plays a main start, a start and a finish for frame f, and
    // the main finish. It counts the loadstop answers sent after the open's own, so the frame's
    // finish adds one only where every finish is reported.
    const auto id = test.open("https://example.org/first");
    const auto page = test.page();
    page->setHoldsLoads(true);
    const auto before = test.bridge.answers(id).size();
    test.window()->navigateTo(url("https://example.org/page"));
    // With loads held, idling only records the navigation; the reports come from play.
    test.app.runUntilIdle();
    page->play({LoadEvent::start(), LoadEvent::start("f"), LoadEvent::finish("f"), LoadEvent::finish()});
    test.app.runUntilIdle();
    std::size_t stops = 0;
    const auto answers = test.bridge.answers(id);
    // The comparison's bool adds 1 for each loadstop answer.
    for (std::size_t i = before; i < answers.size(); ++i) stops += answers[i].message["type"] == "loadstop";
    return stops;
}

}  // namespace
