/*
 * Exercises WebView against the SimulatedPage backend using three delegate doubles. Navigator logs
 * navigation callbacks and either allows each action at once or keeps its decision handler.
 * MessageLog collects script messages, and Panels answers alert, confirm and prompt panels a set
 * number of times. Each case queues work through the view or the page, drains the main run loop
 * with run(), and compares the logs and results. LogCapture checks the lines logged for misused
 * completion handlers and duplicate message handlers.
 */
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "WebTestFixture.h"
#include "platform/core/Log.h"
#include "platform/web/SimulatedPage.h"
#include "platform/web/WebUserAgent.h"
#include "platform/web/WebView.h"

using namespace platform;

namespace {

// Logs every navigation callback as a line; decides at once unless told to keep the handlers.
struct Navigator : WebViewNavigationDelegate {
    // Decision lines carry navigationType cast to int. Here a plain load and a
    // NavigationType::Other navigation read -1, and a LinkActivated one reads 0.
    std::vector<std::string> events;
    std::vector<NavigationAction> actions;
    // Start and finish both push the handle, so one successful load adds the same navigation
    // twice.
    std::vector<std::shared_ptr<Navigation>> navigations;
    // When keepHandlers is true, handlers land here instead of being called, so a test can call
    // them late, twice or never. Clearing the vector drops those copies.
    std::vector<PolicyDecisionHandler> kept;
    bool keepHandlers = false;

    void decidePolicyForNavigationAction(WebView&, const NavigationAction& action,
                                         PolicyDecisionHandler handler) override {
        actions.push_back(action);
        events.push_back("decide " + action.request->url->absoluteString() + " " +
                         std::to_string(static_cast<int>(action.navigationType)));
        if (keepHandlers)
            kept.push_back(handler);
        else
            handler(NavigationActionPolicy::Allow);
    }
    void didStartProvisionalNavigation(WebView&, const std::shared_ptr<Navigation>& navigation) override {
        events.push_back("start");
        navigations.push_back(navigation);
    }
    void didFinishNavigation(WebView&, const std::shared_ptr<Navigation>& navigation) override {
        events.push_back("finish");
        navigations.push_back(navigation);
    }
    // Failures before commit and after commit get distinct lines, so tests can tell the two kinds
    // apart.
    void didFailProvisionalNavigation(WebView&, const std::shared_ptr<Navigation>&, const Error& error) override {
        events.push_back("fail provisional " + std::to_string(error.code));
    }
    void didFailNavigation(WebView&, const std::shared_ptr<Navigation>&, const Error& error) override {
        events.push_back("fail " + std::to_string(error.code));
    }
    void webContentProcessDidTerminate(WebView&) override { events.push_back("terminated"); }
};

struct MessageLog : ScriptMessageHandler {
    std::vector<ScriptMessage> messages;
    void didReceiveScriptMessage(UserContentController&, ScriptMessage message) override {
        messages.push_back(std::move(message));
    }
};

// Answers panels as told: `calls` times each (0: never).
struct Panels : WebViewUIDelegate {
    // How many times each panel's completion is invoked. 2 answers twice, and 0 leaves every panel
    // unanswered.
    int calls = 1;
    std::vector<std::string> shown;
    void runJavaScriptAlertPanel(WebView&, const std::string& message, const FrameInfo&,
                                 AlertPanelCompletion completion) override {
        shown.push_back("alert " + message);
        for (int i = 0; i < calls; ++i) completion();
    }
    void runJavaScriptConfirmPanel(WebView&, const std::string& message, const FrameInfo&,
                                   ConfirmPanelCompletion completion) override {
        shown.push_back("confirm " + message);
        for (int i = 0; i < calls; ++i) completion(true);
    }
    void runJavaScriptTextInputPanel(WebView&, const std::string& prompt, const std::optional<std::string>& text,
                                     const FrameInfo&, TextInputPanelCompletion completion) override {
        shown.push_back("prompt " + prompt + " " + text.value_or("(none)"));
        // The prompt answers with its default text plus "!", so "hello" comes back as "hello!".
        for (int i = 0; i < calls; ++i) completion(text.value_or("") + "!");
    }
};

// Each case gets a 320x480 view with a Navigator and the SimulatedPage behind it. create returns
// nullptr while WebView is switched off, as the availability test shows.
class WebViewTest : public WebTestFixture {
protected:
    void SetUp() override {
        WebTestFixture::SetUp();
        view = WebView::create(Rect(0, 0, 320, 480));
        ASSERT_NE(view, nullptr);
        navigator = std::make_shared<Navigator>();
        view->setNavigationDelegate(navigator);
        page = SimulatedPage::of(*view);
        ASSERT_NE(page, nullptr);
    }

    // Returns the Navigation handle that later start and finish callbacks carry.
    std::shared_ptr<Navigation> load(const std::string& text) { return view->loadRequest(UrlRequest(url(text))); }

    std::shared_ptr<WebView> view;
    std::shared_ptr<Navigator> navigator;
    std::shared_ptr<SimulatedPage> page;
};

// Before any load, URL and title are nullopt. loadRequest sets isLoading at once but reports
// nothing. The turn markers then show decide, start and finish on separate turns, with start and
// finish carrying the returned handle.
TEST_F(WebViewTest, DefaultLoadReportsOnLaterTurnsWithItsNavigationHandle) {
    EXPECT_EQ(view->URL(), std::nullopt);
    EXPECT_EQ(view->title(), std::nullopt);
    auto navigation = load("https://game.example/index.html");
    ASSERT_NE(navigation, nullptr);
    EXPECT_TRUE(navigator->events.empty());
    EXPECT_TRUE(view->isLoading());
    markTurns(navigator->events, 3);
    run();
    EXPECT_EQ(navigator->events, (std::vector<std::string>{"decide https://game.example/index.html -1", "|", "start",
                                                           "|", "finish", "|"}));
    EXPECT_EQ(navigator->navigations, (std::vector<std::shared_ptr<Navigation>>{navigation, navigation}));
    EXPECT_EQ(view->URL()->absoluteString(), "https://game.example/index.html");
    EXPECT_EQ(view->title(), "") << "a loaded document without a title has an empty one";
    EXPECT_TRUE(navigator->actions[0].targetFrame.isMainFrame);
}

// The capture stays open for the whole test, so both misuse lines are found in one log.
TEST_F(WebViewTest, DecisionHandlerCountsOnlyItsFirstCallAndReportsMisuse) {
    navigator->keepHandlers = true;
    LogCapture log;

    // Called twice: the second call is reported and changes nothing.
    load("https://a.example/");
    run();
    ASSERT_EQ(navigator->kept.size(), 1u);
    // Only the first call counts. Cancel is logged as misuse and ignored, so the load still
    // finishes and the page records an allowed decision.
    navigator->kept[0](NavigationActionPolicy::Allow);
    navigator->kept[0](NavigationActionPolicy::Cancel);
    EXPECT_TRUE(log.contains("Completion handler passed to decidePolicyForNavigationAction was called more than once"));
    run();
    EXPECT_EQ(navigator->events.back(), "finish");
    EXPECT_EQ(page->decisions().back().allowed, true);

    // Never called: reported when the last copy goes; the navigation never proceeds.
    navigator->events.clear();
    navigator->kept.clear();
    load("https://b.example/");
    run();
    // The check runs before run(), so the not-called line is written as the last copy is dropped
    // here. The load stays undecided, and the URL remains a's.
    navigator->kept.clear();
    EXPECT_TRUE(log.contains("Completion handler passed to decidePolicyForNavigationAction was not called"));
    run();
    EXPECT_EQ(navigator->events, std::vector<std::string>{"decide https://b.example/ -1"});
    EXPECT_EQ(view->URL()->absoluteString(), "https://a.example/");
}

// Allow is called after the decision turn has passed. Nothing is reported inside that call, and
// start and finish follow on the next run.
TEST_F(WebViewTest, LateDecisionStillLetsTheLoadGoOn) {
    navigator->keepHandlers = true;
    load("https://a.example/");
    run();
    EXPECT_EQ(navigator->events.size(), 1u);
    navigator->kept.at(0)(NavigationActionPolicy::Allow);
    EXPECT_EQ(navigator->events.size(), 1u) << "the start comes on a later turn";
    run();
    EXPECT_EQ(navigator->events.back(), "finish");
}

// The frame-bridge navigation is decided with its frame name but produces no start or finish. The
// main-frame link gets type 0 and both reports.
TEST_F(WebViewTest, SubFrameNavigationsAreDecidedWithTheirFrameButNotReported) {
    load("https://game.example:8443/index.html");
    run();
    navigator->events.clear();
    page->navigate(url("vek-iab://InAppBrowser1/"), NavigationType::Other, "_brsIframeBridge");
    page->navigate(url("https://game.example:8443/other.html"), NavigationType::LinkActivated);
    run();
    EXPECT_EQ(navigator->events, (std::vector<std::string>{"decide vek-iab://InAppBrowser1/ -1",
                                                           "decide https://game.example:8443/other.html 0", "start",
                                                           "finish"}));
    // actions was not cleared, so index 0 is the initial load, index 1 the sub-frame decision and
    // index 2 the link.
    const auto& frame = navigator->actions.at(1).targetFrame;
    EXPECT_FALSE(frame.isMainFrame);
    EXPECT_EQ(frame.name, "_brsIframeBridge");
    const auto& main = navigator->actions.at(2).sourceFrame;
    EXPECT_TRUE(main.isMainFrame);
    EXPECT_EQ(main.request->url->absoluteString(), "https://game.example:8443/index.html");
    // The source frame's origin keeps the explicit port 8443 along with the scheme and host.
    EXPECT_EQ(main.securityOrigin, (SecurityOrigin{"https", "game.example", 8443}));
}

// A's failure comes after start only, so it is reported as provisional. B fails after commit, so
// it gets a plain fail line and its URL remains the view's URL.
TEST_F(WebViewTest, FailuresBeforeAndAfterCommitAreReportedApart) {
    using E = SimulatedPage::LoadEvent;
    page->setHoldsLoads(true);
    load("https://a.example/");
    run();
    page->play({E::start(), E::fail(-1009)});
    run();
    load("https://b.example/");
    run();
    page->play({E::start(), E::commit(), E::fail(-1005)});
    run();
    EXPECT_EQ(navigator->events,
              (std::vector<std::string>{"decide https://a.example/ -1", "start", "fail provisional -1009",
                                        "decide https://b.example/ -1", "start", "fail -1005"}));
    EXPECT_EQ(view->URL()->absoluteString(), "https://b.example/") << "a committed document stays shown";
}

// Superseding a started load fails it provisionally with -999. The later start and finish carry
// the second load's handle.
TEST_F(WebViewTest, SupersededStartedLoadFailsProvisionallyWithCancelled) {
    page->setHoldsLoads(true);
    auto first = load("https://a.example/");
    run();
    page->play({SimulatedPage::LoadEvent::start()});
    run();
    auto second = load("https://b.example/");
    run();
    EXPECT_EQ(navigator->events.back(), "fail provisional -999");
    page->play({SimulatedPage::LoadEvent::start(), SimulatedPage::LoadEvent::finish()});
    run();
    EXPECT_EQ(navigator->navigations.back(), second);
    EXPECT_EQ(view->URL()->absoluteString(), "https://b.example/");
}

// The termination is reported on a later turn. The title survives until that turn, then becomes
// nullopt as the "terminated" line is logged.
TEST_F(WebViewTest, ContentProcessEndLosesTheTitle) {
    load("https://game.example/");
    run();
    page->setTitle("Game");
    EXPECT_EQ(view->title(), "Game");
    page->terminateContentProcess();
    EXPECT_EQ(view->title(), "Game");
    run();
    EXPECT_EQ(view->title(), std::nullopt);
    EXPECT_EQ(navigator->events.back(), "terminated");
}

// Every completion runs on a later turn, in call order. A JavaScript exception completes with
// error code 4, and an unhandled script gives JSON null. The user agent comes back as a JSON
// string. The script without a completion is still sent, making five evaluated scripts.
TEST_F(WebViewTest, EvaluationCompletesOnALaterTurn) {
    page->addEvaluationHandler([](SimulatedPage&, const std::string& script) -> std::optional<EvaluationResult> {
        if (script == "[1,'a']") return Json::array({1, "a"});
        if (script == "throw 1") return EvaluationResult::javaScriptException();
        return std::nullopt;
    });
    std::vector<std::string> results;
    auto collect = [&](const Json& result, const std::optional<Error>& error) {
        results.push_back(error ? "error " + std::to_string(error->code) : result.dump());
    };
    view->evaluateJavaScript("[1,'a']", collect);
    view->evaluateJavaScript("throw 1", collect);
    view->evaluateJavaScript("unknown()", collect);
    view->evaluateJavaScript("navigator.userAgent", collect);
    view->evaluateJavaScript("no completion");
    EXPECT_TRUE(results.empty());
    run();
    EXPECT_EQ(results, (std::vector<std::string>{"[1,\"a\"]", "error 4", "null", Json(defaultWebUserAgent()).dump()}));
    EXPECT_EQ(page->evaluatedScripts().size(), 5u);
}

// The custom agent is set before the file load, and the page records it together with the FileUrl
// kind and the read-access directory.
TEST_F(WebViewTest, LoadsSendTheCustomUserAgentAndFileLoadsRecordTheirReadAccess) {
    view->setCustomUserAgent("Game/2.0");
    view->loadFileURL(url("file:///bundle/www/index.html"), url("file:///bundle/www/"));
    run();
    const auto& record = page->loads().at(0);
    EXPECT_EQ(record.kind, SimulatedPage::LoadKind::FileUrl);
    EXPECT_EQ(record.readAccessUrl->absoluteString(), "file:///bundle/www/");
    EXPECT_EQ(record.userAgent, "Game/2.0");
}

// Adding a second handler under a taken name fails, logs one line and keeps the first handler.
// Posted messages are only delivered on run(). A message to an unregistered name is dropped. A
// third argument names a frame, which makes frameInfo a non-main frame.
TEST_F(WebViewTest, ScriptMessagesReachTheirHandlerInOrderWithTheirFrame) {
    auto handler = std::make_shared<MessageLog>();
    auto other = std::make_shared<MessageLog>();
    auto controller = view->configuration().userContentController;
    ASSERT_TRUE(controller->addScriptMessageHandler(handler, "brisel"));
    ASSERT_TRUE(controller->addScriptMessageHandler(other, "other"));
    {
        LogCapture log;
        EXPECT_FALSE(controller->addScriptMessageHandler(other, "brisel"));
        EXPECT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(controller->scriptMessageHandler("brisel"), handler);
    }
    page->postMessage("brisel", Json::array({"cb1", "Svc", "act", Json::array()}));
    page->postMessage("nobody", 1);
    page->postMessage("brisel", 2, "frame");
    page->postMessage("other", 3);
    EXPECT_TRUE(handler->messages.empty());
    // Removal happens after "other" was posted but before delivery, so its queued message is
    // discarded.
    controller->removeScriptMessageHandlerForName("other");
    run();
    ASSERT_EQ(handler->messages.size(), 2u);
    EXPECT_EQ(handler->messages[0].body[0], "cb1");
    EXPECT_TRUE(handler->messages[0].frameInfo.isMainFrame);
    EXPECT_EQ(handler->messages[1].body, 2);
    EXPECT_FALSE(handler->messages[1].frameInfo.isMainFrame);
    // The message holds the view weakly, and it still locks to the live view.
    EXPECT_EQ(handler->messages[1].webView.lock(), view);
    EXPECT_TRUE(other->messages.empty()) << "a handler removed before delivery hears nothing";
}

// typed is an optional of an optional, so "never answered" (outer empty) differs from "answered
// without text". With calls 2, the second completions change nothing and the confirm misuse is
// logged. With calls 0, nothing is answered, and the text-input not-called line is logged.
TEST_F(WebViewTest, PanelsAnswerOnceThroughTheUIDelegate) {
    struct Case {
        int calls;
        bool alerted;
        std::optional<bool> confirmed;
        std::optional<std::optional<std::string>> typed;
        std::string logLine;
    };
    const std::vector<Case> cases = {
        {1, true, true, std::optional<std::string>("hello!"), ""},
        {2, true, true, std::optional<std::string>("hello!"),
         "Completion handler passed to runJavaScriptConfirmPanel was called more than once"},
        {0, false, std::nullopt, std::nullopt, "Completion handler passed to runJavaScriptTextInputPanel was not called"},
    };
    for (const auto& c : cases) {
        auto panels = std::make_shared<Panels>();
        panels->calls = c.calls;
        view->setUIDelegate(panels);
        LogCapture log;
        bool alerted = false;
        std::optional<bool> confirmed;
        std::optional<std::optional<std::string>> typed;
        int answers = 0;
        // The comma operator both records the answer and counts it.
        page->runAlertPanel("Hi", [&] { alerted = true, ++answers; });
        page->runConfirmPanel("Sure?", [&](bool ok) { confirmed = ok, ++answers; });
        page->runTextInputPanel("Name?", "hello", [&](std::optional<std::string> text) { typed = text, ++answers; });
        run();
        EXPECT_EQ(panels->shown, (std::vector<std::string>{"alert Hi", "confirm Sure?", "prompt Name? hello"}));
        EXPECT_EQ(alerted, c.alerted);
        EXPECT_EQ(confirmed, c.confirmed);
        EXPECT_EQ(typed, c.typed);
        // Calls 2 still yield three answers, because second completions are ignored.
        EXPECT_EQ(answers, c.calls == 0 ? 0 : 3);
        if (!c.logLine.empty()) {
            EXPECT_TRUE(log.contains(c.logLine)) << c.calls;
        }
    }
}

// With no UI delegate, the alert completes and the confirm answers false. The prompt is answered
// with no text rather than its default "x".
TEST_F(WebViewTest, PanelsWithoutAUIDelegateAreAnsweredWithDefaults) {
    bool alerted = false;
    std::optional<bool> confirmed;
    std::optional<std::optional<std::string>> typed;
    page->runAlertPanel("Hi", [&] { alerted = true; });
    page->runConfirmPanel("Sure?", [&](bool ok) { confirmed = ok; });
    page->runTextInputPanel("Name?", "x", [&](std::optional<std::string> text) { typed = text; });
    run();
    EXPECT_TRUE(alerted);
    EXPECT_EQ(confirmed, false);
    ASSERT_TRUE(typed.has_value()) << "the prompt was answered";
    EXPECT_EQ(*typed, std::nullopt);
}

// While switched off, create returns nullptr. resetProcessState turns the switch back on.
TEST_F(WebViewTest, AvailabilityIsASwitchThatAProcessResetTurnsBackOn) {
    WebView::setAvailable(false);
    EXPECT_FALSE(WebView::isAvailable());
    EXPECT_EQ(WebView::create(Rect()), nullptr);
    resetProcessState();
    EXPECT_TRUE(WebView::isAvailable());
    EXPECT_NE(WebView::create(Rect()), nullptr);
}

// Views made from one configuration share its pool, content controller and preferences objects, so
// a font size set through a shows through b. Plain flags are copied. A fresh default configuration
// gets a pool of its own.
TEST_F(WebViewTest, ConfigurationCopiesShareTheirPoolControllerAndPreferences) {
    WebViewConfiguration configuration;
    configuration.suppressesIncrementalRendering = true;
    auto a = WebView::create(Rect(), configuration);
    auto b = WebView::create(Rect(), configuration);
    EXPECT_EQ(a->configuration().processPool, b->configuration().processPool);
    EXPECT_EQ(a->configuration().userContentController, configuration.userContentController);
    a->configuration().preferences->setMinimumFontSize(12);
    EXPECT_EQ(b->configuration().preferences->minimumFontSize(), 12);
    EXPECT_TRUE(b->configuration().suppressesIncrementalRendering);
    EXPECT_NE(WebViewConfiguration().processPool, configuration.processPool);

    // WebView's scroll view is also the first subview but decelerates at the normal rate.
    EXPECT_EQ(a->subviews().at(0), a->scrollView());
    EXPECT_EQ(a->scrollView()->decelerationRate(), kScrollViewDecelerationRateNormal);
}

}  // namespace
