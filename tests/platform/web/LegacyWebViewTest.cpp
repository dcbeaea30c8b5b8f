/*
 * Exercises LegacyWebView against the SimulatedPage backend, with each case running in the
 * fixture's fresh app container and on its main run loop. SetUp installs Recorder as the view's
 * delegate. Recorder turns every delegate callback into one text line and can answer load
 * decisions, so each test drains queued work with run() and compares the ordered log. The cases
 * check that decisions, starts, finishes and failures arrive on later run-loop turns and not
 * inside the call that queued them. They also check that page-side events played through
 * SimulatedPage reach the delegate in order. Further cases cover evaluation results and timeouts,
 * the user agent, history, the scroll view and backend selection.
 */
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "WebTestFixture.h"
#include "platform/core/UserDefaults.h"
#include "platform/web/LegacyWebView.h"
#include "platform/web/SimulatedPage.h"
#include "platform/web/WebUserAgent.h"

using namespace platform;

namespace {

// Logs every delegate callback as a line; answers decisions with `answer` when set.
struct Recorder : LegacyWebViewDelegate {
    // Decision lines carry the URL and the navigation type cast to int. In these tests a plain
    // load reads "decide <url> 5", a reload 3 and goBack 2.
    std::vector<std::string> events;
    // Keeps the very request objects handed to each decision, so tests can compare pointer
    // identity with view->request().
    std::vector<std::shared_ptr<const UrlRequest>> requests;
    // When this is empty the decision returns nullopt, and in these tests the load then goes on as
    // if allowed.
    std::function<std::optional<bool>(const UrlRequest&)> answer;

    std::optional<bool> shouldStartLoadWithRequest(LegacyWebView&, const std::shared_ptr<const UrlRequest>& request,
                                                   LegacyNavigationType type) override {
        requests.push_back(request);
        events.push_back("decide " + request->url->absoluteString() + " " + std::to_string(static_cast<int>(type)));
        // Returning false refuses the load, as the refused-load test shows. Returning nullopt
        // leaves the choice to the view.
        return answer ? answer(*request) : std::nullopt;
    }
    void webViewDidStartLoad(LegacyWebView&) override { events.push_back("start"); }
    void webViewDidFinishLoad(LegacyWebView&) override { events.push_back("finish"); }
    void didFailLoadWithError(LegacyWebView&, const Error& error) override {
        events.push_back("fail " + std::to_string(error.code));
    }
};

// Every case gets a 320x480 view with a Recorder delegate and the SimulatedPage behind it.
class LegacyWebViewTest : public WebTestFixture {
protected:
    void SetUp() override {
        WebTestFixture::SetUp();
        // The scroll-view test later expects this same frame on the view's scroll view.
        view = LegacyWebView::create(Rect(0, 0, 320, 480));
        recorder = std::make_shared<Recorder>();
        view->setDelegate(recorder);
        page = SimulatedPage::of(*view);
        // Aborts the case when SimulatedPage::of finds no simulated page behind the view, since
        // every test drives the page directly.
        ASSERT_NE(page, nullptr);
    }

    // url() dereferences the parse result, so the text must be a valid URL.
    void load(const std::string& text) { view->loadRequest(UrlRequest(url(text))); }

    std::shared_ptr<LegacyWebView> view;
    std::shared_ptr<Recorder> recorder;
    std::shared_ptr<SimulatedPage> page;
};

// The load's work is queued before markTurns posts its first marker. So each turn logs its report
// and then a "|". Three markers separate decide, start and finish, which shows that each ran on a
// turn of its own.
TEST_F(LegacyWebViewTest, DefaultLoadDecidesStartsAndFinishesEachOnItsOwnLaterTurn) {
    load("https://game.example/index.html");
    EXPECT_TRUE(recorder->events.empty()) << "nothing may be reported inside loadRequest";
    markTurns(recorder->events, 3);
    run();
    // 5 is the type integer reported for a plain loadRequest.
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"decide https://game.example/index.html 5", "|", "start",
                                                          "|", "finish", "|"}));
    EXPECT_EQ(view->request()->url->absoluteString(), "https://game.example/index.html");
    EXPECT_FALSE(view->isLoading());
}

// The decider allows every URL except b. Both decisions are logged before any start. Only a then
// starts and finishes, and a stays the current request.
TEST_F(LegacyWebViewTest, RefusedLoadGoesNoFurtherAndLeavesTheEarlierLoadAlone) {
    recorder->answer = [](const UrlRequest& request) -> std::optional<bool> {
        return request.url->absoluteString() != "https://b.example/";
    };
    load("https://a.example/");
    load("https://b.example/");
    run();
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"decide https://a.example/ 5", "decide https://b.example/ 5",
                                                          "start", "finish"}));
    EXPECT_EQ(view->request()->url->absoluteString(), "https://a.example/");
    // decisions() records every decision in order with its allowed flag, so index 1 is the refusal
    // of b.
    ASSERT_EQ(page->decisions().size(), 2u);
    EXPECT_EQ(page->decisions()[0].allowed, true);
    EXPECT_EQ(page->decisions()[1].allowed, false);
}

// setHoldsLoads makes the page wait for play() before any load event, so the test chooses when a
// starts.
TEST_F(LegacyWebViewTest, NewLoadSupersedesAStartedOneWhichFailsWithCancelled) {
    page->setHoldsLoads(true);
    load("https://a.example/");
    run();
    page->play({SimulatedPage::LoadEvent::start()});
    run();
    // Loading b after a has started makes a fail with code -999. That report comes on a later
    // turn, after b's decision.
    load("https://b.example/");
    run();
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"decide https://a.example/ 5", "start",
                                                          "decide https://b.example/ 5", "fail -999"}));
    // The held page now plays b's start and finish.
    page->play({SimulatedPage::LoadEvent::start(), SimulatedPage::LoadEvent::finish()});
    run();
    EXPECT_EQ(recorder->events.back(), "finish");
    EXPECT_EQ(view->request()->url->absoluteString(), "https://b.example/");
}

// Neither load is held here. a is decided but never reported as started or failed; only b starts
// and finishes.
TEST_F(LegacyWebViewTest, SupersededLoadThatHadNotStartedEndsWithoutAReport) {
    load("https://a.example/");
    load("https://b.example/");
    run();
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"decide https://a.example/ 5", "decide https://b.example/ 5",
                                                          "start", "finish"}));
    EXPECT_EQ(view->request()->url->absoluteString(), "https://b.example/");
}

// stopLoading clears isLoading at once, but its fail line only comes on a later turn. Afterwards
// request() is nullptr because the cancelled load was the view's first.
TEST_F(LegacyWebViewTest, StopLoadingCancelsAStartedLoad) {
    page->setHoldsLoads(true);
    load("https://a.example/");
    run();
    page->play({SimulatedPage::LoadEvent::start()});
    run();
    EXPECT_TRUE(view->isLoading());
    view->stopLoading();
    EXPECT_FALSE(view->isLoading());
    run();
    EXPECT_EQ(recorder->events.back(), "fail -999");
    EXPECT_EQ(view->request(), nullptr);
}

// request() returns the same shared object on every call, and it is the one the delegate received
// in its decision.
TEST_F(LegacyWebViewTest, CurrentRequestIsTheVeryObjectItsDecisionCarriedAndReloadAsksAboutIt) {
    EXPECT_EQ(view->request(), nullptr);
    load("https://game.example/");
    run();
    auto shown = view->request();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown, view->request());
    EXPECT_EQ(shown, recorder->requests.at(0));
    EXPECT_EQ(shown->mainDocumentUrl, shown->url) << "a main-frame request is its own main document";

    // reload asks the delegate again with that same request object, now with type 3.
    view->reload();
    run();
    ASSERT_EQ(recorder->requests.size(), 2u);
    EXPECT_EQ(recorder->requests[1], shown);
    // Index 3 follows the first load's decide, start and finish lines.
    EXPECT_EQ(recorder->events[3], "decide https://game.example/ 3");
    EXPECT_EQ(view->request(), shown);
}

// A string load is decided under its base URL, or about:blank without one. location.href then
// answers the same text, and the page records the raw HTML it was given.
TEST_F(LegacyWebViewTest, HtmlIsDecidedAsItsBaseUrlOrAboutBlank) {
    const std::vector<std::pair<std::optional<std::string>, std::string>> cases = {
        {std::nullopt, "about:blank"},
        {"file:///bundle/www/", "file:///bundle/www/"},
    };
    for (const auto& [base, decided] : cases) {
        // Cleared for each case so the comparison sees only that case's load.
        recorder->events.clear();
        view->loadHTMLString("<p>hi</p>", base ? std::optional<Url>(url(*base)) : std::nullopt);
        run();
        EXPECT_EQ(recorder->events, (std::vector<std::string>{"decide " + decided + " 5", "start", "finish"}));
        EXPECT_EQ(page->loads().back().html, "<p>hi</p>");
        EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString("location.href"), decided);
    }
}

// The handler runs synchronously inside stringByEvaluatingJavaScriptFromString. It asks the page
// to navigate a frame named "bridge". That navigation's decision is queued, so "evaluated" is the
// only line until run().
TEST_F(LegacyWebViewTest, SubFrameNavigationStartedByAScriptIsDecidedAfterTheEvaluationReturns) {
    load("https://game.example/index.html");
    run();
    recorder->events.clear();
    page->addEvaluationHandler([this](SimulatedPage& p, const std::string& script) -> std::optional<EvaluationResult> {
        if (script != "trigger()") return std::nullopt;
        p.navigate(url("vek://ready"), NavigationType::Other, "bridge");
        recorder->events.push_back("evaluated");
        return Json(true);
    });
    // The handler's Json(true) is returned as the text "true".
    EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString("trigger()"), "true");
    EXPECT_EQ(recorder->events, std::vector<std::string>{"evaluated"});
    run();
    EXPECT_EQ(recorder->events,
              (std::vector<std::string>{"evaluated", "decide vek://ready 5", "start", "finish"}));
    const auto& request = *recorder->requests.back();
    // A sub-frame request still names the main page as its main document.
    EXPECT_EQ(request.mainDocumentUrl->absoluteString(), "https://game.example/index.html");
    EXPECT_EQ(page->decisions().back().action.targetFrame.name, "bridge");
    EXPECT_FALSE(page->decisions().back().action.targetFrame.isMainFrame);
    EXPECT_EQ(view->request()->url->absoluteString(), "https://game.example/index.html")
        << "a sub-frame load leaves the main document alone";
}

// The page plays a main-frame start, starts in frames a and b, a finish in a, a -1001 failure in b
// and a main finish. All six reach the legacy delegate as plain start, finish and fail lines, with
// nothing to tell frames apart.
TEST_F(LegacyWebViewTest, EveryFrameLoadReachesTheDelegate) {
    load("https://game.example/");
    page->setHoldsLoads(true);
    run();
    recorder->events.clear();
    using E = SimulatedPage::LoadEvent;
    page->play({E::start(), E::start("a"), E::start("b"), E::finish("a"), E::fail(-1001, "b"), E::finish()});
    run();
    EXPECT_EQ(recorder->events,
              (std::vector<std::string>{"start", "start", "start", "finish", "fail -1001", "finish"}));
}

// Two handlers both answer "two", and the later registration's answer is the one returned. Numbers
// print without a trailing ".0", so 3.0 gives "3". Objects, null, exceptions and unknown scripts
// all give empty text. location.href and navigator.userAgent are answered by the page when no
// handler claims them.
TEST_F(LegacyWebViewTest, EvaluationGivesTextsAndRecordsEveryScript) {
    page->addEvaluationHandler([](SimulatedPage&, const std::string& script) -> std::optional<EvaluationResult> {
        if (script == "text") return Json("abc");
        if (script == "two") return Json(2);
        if (script == "half") return Json(1.5);
        if (script == "whole") return Json(3.0);
        if (script == "yes") return Json(true);
        if (script == "object") return Json{{"a", 1}};
        if (script == "null") return Json(nullptr);
        if (script == "throws") return EvaluationResult::javaScriptException();
        return std::nullopt;
    });
    page->addEvaluationHandler([](SimulatedPage&, const std::string& script) -> std::optional<EvaluationResult> {
        if (script == "two") return Json("newest handler wins");
        return std::nullopt;
    });
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"text", "abc"},   {"two", "newest handler wins"}, {"half", "1.5"}, {"whole", "3"},
        {"yes", "true"},   {"object", ""},                 {"null", ""},     {"throws", ""},
        {"unknown()", ""}, {"location.href", "about:blank"},
        {"navigator.userAgent", defaultWebUserAgent()},
    };
    // A deque because evaluatedScripts() is compared for equality against one.
    std::deque<std::string> scripts;
    for (const auto& [script, text] : cases) {
        EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString(script), text) << script;
        scripts.push_back(script);
    }
    EXPECT_EQ(page->evaluatedScripts(), scripts);
}

// A catch-all handler echoes every script, so each answer names the script that produced it.
TEST_F(LegacyWebViewTest, APageThatStopsAnsweringCostsOneTimeOutAndGetsEveryScriptInOrderLater) {
    page->addEvaluationHandler([](SimulatedPage&, const std::string& script) -> std::optional<EvaluationResult> {
        return Json("ran " + script);
    });
    std::vector<std::string> answers;
    // Captures answers by reference. The answer to script 1 queues script 4 from inside its own
    // callback.
    auto record = [&](const std::string& text) {
        answers.push_back(text);
        // An answer that gives another script: it follows the ones already waiting.
        if (text == "ran 1") view->evaluateJavaScript("4", [&](const std::string& more) { answers.push_back(more); });
    };
    view->evaluateJavaScript("0", record);
    EXPECT_EQ(answers, (std::vector<std::string>{"ran 0"})) << "an answering page answers at once";

    // From here the page does not answer synchronous evaluations, so script 1 is sent and the view
    // waits on it. Scripts 2 and 3 queue behind it without being sent.
    page->holdSynchronousEvaluations();
    view->evaluateJavaScript("1", record);
    EXPECT_TRUE(view->isWaitingForPage());
    view->evaluateJavaScript("2", record);
    view->evaluateJavaScript("3", record);
    // The synchronous call returns "" at once and never reaches the page.
    EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString("5"), "") << "nothing waits on an unresponsive page";
    // The two scripts that reached the page are "0" and "1".
    EXPECT_EQ(page->evaluatedScripts().size(), 2u) << "only the script that timed out reached the page";
    EXPECT_EQ(answers.size(), 1u);

    // Once released, the queued scripts are answered in order. Script 4 comes after 2 and 3
    // because it was queued later.
    page->releaseSynchronousEvaluations();
    run();
    EXPECT_FALSE(view->isWaitingForPage());
    EXPECT_EQ(answers, (std::vector<std::string>{"ran 0", "ran 1", "ran 2", "ran 3", "ran 4"}));
}

// The default is registered after loadRequest but before run(). It still reaches the load, since
// the agent is read when the load starts on a later turn. The fixture's fresh container keeps this
// default out of other cases.
TEST_F(LegacyWebViewTest, RegisteredUserAgentIsReadWhenTheLoadStarts) {
    load("https://game.example/");
    UserDefaults::standard().registerDefaults(Json{{"UserAgent", "Game/1.0"}});
    run();
    EXPECT_EQ(page->loads().at(0).userAgent, "Game/1.0");
    EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString("navigator.userAgent"), "Game/1.0");

    // A fresh view that loaded nothing answers the platform's own default.
    auto fresh = LegacyWebView::create(Rect());
    EXPECT_EQ(fresh->stringByEvaluatingJavaScriptFromString("navigator.userAgent"), defaultWebUserAgent());
}

// goBack is decided as "decide <a> 2", followed by start and finish, hence size minus 3. request()
// is then the original object for a again.
TEST_F(LegacyWebViewTest, BackAndForwardWalkTheHistory) {
    load("https://a.example/");
    run();
    auto first = view->request();
    load("https://b.example/");
    run();
    EXPECT_TRUE(view->canGoBack());
    EXPECT_FALSE(view->canGoForward());
    view->goBack();
    run();
    EXPECT_EQ(recorder->events.at(recorder->events.size() - 3), "decide https://a.example/ 2");
    EXPECT_EQ(view->request(), first);
    EXPECT_FALSE(view->canGoBack());
    EXPECT_TRUE(view->canGoForward());
}

// The legacy scroll view has the view's frame, exactly one content subview and the fast
// deceleration rate. WebView's scroll view uses the normal rate instead.
TEST_F(LegacyWebViewTest, ScrollViewIsTheFirstSubviewAndHoldsTheContentView) {
    ASSERT_FALSE(view->subviews().empty());
    EXPECT_EQ(view->subviews()[0], view->scrollView());
    EXPECT_EQ(view->scrollView()->frame(), Rect(0, 0, 320, 480));
    EXPECT_EQ(view->scrollView()->subviews().size(), 1u);
    EXPECT_EQ(view->scrollView()->decelerationRate(), kScrollViewDecelerationRateFast);
}

// The installed factory is called once per create with the Legacy kind, and its backend becomes
// the view's. A factory returning nullptr makes create fall back to a SimulatedPage.
TEST_F(LegacyWebViewTest, FactoryChoosesTheBackendAndFallsBackToTheSimulatedOne) {
    int made = 0;
    std::shared_ptr<SimulatedPage> mine;
    WebViewBackend::setFactory([&](WebViewKind kind, const WebViewConfiguration*) -> std::shared_ptr<WebViewBackend> {
        ++made;
        EXPECT_EQ(kind, WebViewKind::Legacy);
        mine = SimulatedPage::create(kind);
        return mine;
    });
    auto custom = LegacyWebView::create(Rect());
    EXPECT_EQ(made, 1);
    EXPECT_EQ(custom->backend(), mine);

    WebViewBackend::setFactory([](WebViewKind, const WebViewConfiguration*) { return nullptr; });
    EXPECT_NE(SimulatedPage::of(*LegacyWebView::create(Rect())), nullptr);
    // resetProcessState restores the default factory and zeroes SimulatedPage::createdCount. So
    // the next create no longer bumps made.
    resetProcessState();
    EXPECT_EQ(SimulatedPage::createdCount(), 0u);
    LegacyWebView::create(Rect());
    EXPECT_EQ(made, 1) << "a process reset restores the default factory";
}

}  // namespace
