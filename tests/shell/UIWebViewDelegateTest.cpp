/*
 * Drives BRSUIWebViewDelegate, the wrapper between a legacy web view and a wrapped delegate,
 * through simulated page loads and navigations. The fixture resets process state and installs a
 * temporary app container for each test. makeWebView sets the simulated system version before
 * building a web view whose loads wait until the test plays start, finish and fail events. After
 * each step the main run loop runs to idle, and the test checks the wrapper's state and load
 * count, the page's recorded decisions, the reports reaching RecordingDelegate and the log.
 * Behaviour differs below 12.0 and from 12.0 on, and the version is read once per process, so
 * freshProcess must come before any version change.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/AppContainer.h"
#include "platform/core/Log.h"
#include "platform/core/Process.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/SimulatedDevice.h"
#include "platform/web/LegacyWebView.h"
#include "platform/web/SimulatedPage.h"
#include "shell/BRSUIWebViewDelegate.h"
#include "tests/support/AppHarness.h"

using platform::SimulatedPage;
using Event = platform::SimulatedPage::LoadEvent;

namespace {

// The wrapped delegate: records what reaches it and answers decisions as told.
struct RecordingDelegate : platform::LegacyWebViewDelegate {
    // Returned unchanged from every decision; it is empty unless a test sets it.
    std::optional<bool> answer;
    // reports keeps the order of start, finish and fail calls, with each failure's code; failures
    // keeps the full errors for comparison.
    std::vector<std::string> reports;
    std::vector<platform::Error> failures;

    std::optional<bool> shouldStartLoadWithRequest(platform::LegacyWebView&,
                                                   const std::shared_ptr<const platform::UrlRequest>&,
                                                   platform::LegacyNavigationType) override {
        return answer;
    }
    void webViewDidStartLoad(platform::LegacyWebView&) override { reports.push_back("start"); }
    void webViewDidFinishLoad(platform::LegacyWebView&) override { reports.push_back("finish"); }
    void didFailLoadWithError(platform::LegacyWebView&, const platform::Error& error) override {
        reports.push_back("fail " + std::to_string(error.code));
        failures.push_back(error);
    }
};

const std::string kPage = "file:///game/www/index.html";

class UIWebViewDelegateTest : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = makeTemporaryFolder();
        // Runs here and again before any second web view in one test, because the version reading
        // is cached per process.
        freshProcess();
    }

    // A clean process (the device and the version reading included) with the test's container.
    void freshProcess() {
        // Clears the cached version reading too, so the next setSystemVersion takes effect.
        platform::resetProcessState();
        platform::AppContainer::setCurrent(std::make_shared<platform::AppContainer>(home_));
    }

    void TearDown() override {
        platform::resetProcessState();
        removeFolder(home_);
    }

    // A web view whose loads wait for the test to play their events, behind a fresh wrapper.
    void makeWebView(const std::string& systemVersion) {
        // The version must be set before the web view and wrapper exist.
        platform::SimulatedDevice::shared().setSystemVersion(systemVersion);
        webView = platform::LegacyWebView::create({});
        page = SimulatedPage::of(*webView);
        // Held loads: the page records decisions but fires no load events until play.
        page->setHoldsLoads(true);
        wrapped = std::make_shared<RecordingDelegate>();
        // The wrapper holds the wrapped delegate weakly (see
        // WithoutWrappedDelegateTheOwnRulesStillHold), so the fixture's wrapped pointer is what
        // keeps it alive.
        wrapper = std::make_shared<BRSUIWebViewDelegate>(wrapped);
        webView->setDelegate(wrapper);
    }

    static void run() { platform::RunLoop::main().runUntilIdle(); }
    static platform::Url url(const std::string& text) { return *platform::Url::parse(text); }

    void load(const std::string& text) {
        webView->loadRequest(platform::UrlRequest(url(text)));
        run();
    }
    void play(std::vector<Event> events) {
        page->play(std::move(events));
        run();
    }
    // The answer of the latest decision.
    std::optional<bool> lastDecision() const { return page->decisions().back().allowed; }
    // Before any load the count reads -1.
    void expectState(BRSWebViewLoadState state, std::int64_t count) const {
        EXPECT_EQ(wrapper->state(), state);
        EXPECT_EQ(wrapper->loadCount(), count);
    }

    platform::LogCapture log;
    std::shared_ptr<platform::LegacyWebView> webView;
    std::shared_ptr<SimulatedPage> page;
    std::shared_ptr<RecordingDelegate> wrapped;
    std::shared_ptr<BRSUIWebViewDelegate> wrapper;

private:
    std::string home_;
};

TEST_F(UIWebViewDelegateTest, TwoFramePageOnBothSidesOfTwelve) {
    struct Case {
        std::string version;
        std::vector<std::string> reports;
        BRSWebViewLoadState endState;
    } cases[] = {
        {"11.4", {"start", "finish"}, BRSWebViewLoadStateIdle},
        {"12.0", {"start", "finish", "finish", "finish"}, BRSWebViewLoadStateWaitingForLoadFinish},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        freshProcess();
        makeWebView(c.version);
        // Before any load: idle, count -1.
        expectState(BRSWebViewLoadStateIdle, -1);

        load(kPage);
        EXPECT_EQ(lastDecision(), true);
        // An allowed top-level load moves to waiting for a start and sets the count to 0.
        expectState(BRSWebViewLoadStateWaitingForLoadStart, 0);

        play({Event::start(), Event::start("left"), Event::start("right")});
        // Each start, of the main page or a frame, adds one: three starts give 3.
        expectState(BRSWebViewLoadStateWaitingForLoadFinish, 3);
        play({Event::finish(), Event::finish("left"), Event::finish("right")});
        // The start is reported once in both cases. Below 12.0 only the finish that returns the
        // count to 0 is reported, and the state goes idle. From 12.0 every finish is reported, and
        // the state stays waiting for a finish at count 0.
        EXPECT_EQ(wrapped->reports, c.reports);
        expectState(c.endState, 0);
    }
}

TEST_F(UIWebViewDelegateTest, SecondPageOnTwelveIsARedirectWithoutStart) {
    makeWebView("12.0");
    load(kPage);
    play({Event::start(), Event::finish()});

    // From 12.0 a new page after a finished load, with the count at 0, is logged as a redirect.
    // Its start is not reported again; only its finish is.
    load("file:///game/www/level2.html");
    EXPECT_EQ(lastDecision(), true);
    EXPECT_TRUE(log.contains("BRSWebViewDelegate: Detected redirect when loadCount=0"));
    play({Event::start(), Event::finish()});
    EXPECT_EQ(wrapped->reports, (std::vector<std::string>{"start", "finish", "finish"}));
    expectState(BRSWebViewLoadStateWaitingForLoadFinish, 0);
}

TEST_F(UIWebViewDelegateTest, FragmentMoveIsNoPageLoadButReloadIs) {
    makeWebView("11.4");
    load(kPage);
    play({Event::start(), Event::finish()});
    expectState(BRSWebViewLoadStateIdle, 0);

    // The page still shows the address without the fragment: a move within the page.
    page->navigate(url(kPage + "#scores"));
    run();
    // Allowed, yet state and count stay as they were.
    EXPECT_EQ(lastDecision(), true);
    expectState(BRSWebViewLoadStateIdle, 0);

    // The very request the page shows, at the address it shows: a page load.
    webView->reload();
    run();
    EXPECT_EQ(lastDecision(), true);
    // The reload counts as a page load and resets the count to 0.
    expectState(BRSWebViewLoadStateWaitingForLoadStart, 0);
}

TEST_F(UIWebViewDelegateTest, TheShownRequestObjectIsTopLevelButAnEqualCopyIsNot) {
    makeWebView("11.4");
    // A request that names another main document: top-level only as the very object shown.
    platform::UrlRequest request(url(kPage));
    // mainDocumentUrl differs from url, so this request is not top-level and the state stays idle
    // at -1.
    request.mainDocumentUrl = url("file:///game/www/shell.html");
    webView->loadRequest(request);
    run();
    EXPECT_EQ(lastDecision(), true);
    expectState(BRSWebViewLoadStateIdle, -1);
    play({Event::start(), Event::finish()});

    webView->loadRequest(request);  // an equal copy
    run();
    expectState(BRSWebViewLoadStateIdle, -1);

    webView->reload();  // the object the web view shows
    run();
    expectState(BRSWebViewLoadStateWaitingForLoadStart, 0);
}

TEST_F(UIWebViewDelegateTest, WrappedDelegatesNoIsFinalAndChangesNothing) {
    makeWebView("12.0");
    // A refusal from the wrapped delegate reaches the page, and the wrapper neither changes state
    // nor counts the load.
    wrapped->answer = false;
    load(kPage);
    EXPECT_EQ(lastDecision(), false);
    expectState(BRSWebViewLoadStateIdle, -1);

    wrapped->answer = true;
    load(kPage);
    play({Event::start()});
    // Refused while a load runs: the running load keeps its state and count 1, and no redirect
    // line is logged.
    wrapped->answer = false;
    load("file:///game/www/other.html");
    EXPECT_EQ(lastDecision(), false);
    expectState(BRSWebViewLoadStateWaitingForLoadFinish, 1);
    EXPECT_FALSE(log.contains("BRSWebViewDelegate: Detected redirect when loadCount=1"));
}

TEST_F(UIWebViewDelegateTest, CancelledLoadThenNewPageIsReportedAgain) {
    makeWebView("12.0");
    load(kPage);
    // A cancelled failure, reported as -999, ends in the cancelled state with count 0.
    play({Event::start(), Event::fail(platform::kUrlErrorCancelled)});
    EXPECT_EQ(wrapped->reports, (std::vector<std::string>{"start", "fail -999"}));
    expectState(BRSWebViewLoadStateCancelled, 0);

    // From the cancelled state a new page waits for its start again, and that start is reported as
    // a new page load.
    load("file:///game/www/other.html");
    expectState(BRSWebViewLoadStateWaitingForLoadStart, 0);
    play({Event::start()});
    EXPECT_EQ(wrapped->reports, (std::vector<std::string>{"start", "fail -999", "start"}));
    expectState(BRSWebViewLoadStateWaitingForLoadFinish, 1);
}

TEST_F(UIWebViewDelegateTest, FrameFailureWhileTwoLoadsRunIsSwallowed) {
    // Below 12.0 the count never returns to zero afterwards, so no finish is passed on.
    makeWebView("11.4");
    load(kPage);
    // The count goes 0, then 1 on the main start, then 2 on the ad start. The ad's failure is not
    // reported and leaves the count at -1, and the main finish then takes it to -2.
    play({Event::start(), Event::start("ad"), Event::fail(-1001, "ad")});
    expectState(BRSWebViewLoadStateWaitingForLoadFinish, -1);
    play({Event::finish()});
    EXPECT_EQ(wrapped->reports, std::vector<std::string>{"start"});
    expectState(BRSWebViewLoadStateWaitingForLoadFinish, -2);

    // A failure with the count at 1 ends the page load.
    freshProcess();
    makeWebView("11.4");
    load(kPage);
    // With the count at 1 the failure is reported, and the wrapper goes idle with count -1.
    play({Event::start(), Event::fail(-1004)});
    EXPECT_EQ(wrapped->reports, (std::vector<std::string>{"start", "fail -1004"}));
    expectState(BRSWebViewLoadStateIdle, -1);
}

TEST_F(UIWebViewDelegateTest, SecondNavigationBeforeStartGetsTheSyntheticFailure) {
    makeWebView("12.0");
    load(kPage);
    // A second top-level load while still waiting for the first start is logged. The wrapped
    // delegate gets a failure with domain BRSUIWebViewDelegate, code 1 and the log text, and the
    // wrapper goes idle with count 0.
    load("file:///game/www/other.html");
    EXPECT_EQ(lastDecision(), true);
    EXPECT_TRUE(log.contains("BRSWebViewDelegate: Navigation started when state=1"));
    ASSERT_EQ(wrapped->failures.size(), 1u);
    EXPECT_EQ(wrapped->failures[0],
              (platform::Error{"BRSUIWebViewDelegate", 1, "BRSWebViewDelegate: Navigation started when state=1"}));
    expectState(BRSWebViewLoadStateIdle, 0);

    // The new navigation's start arrives while idle: not reported.
    play({Event::start(), Event::finish()});
    EXPECT_EQ(wrapped->reports, std::vector<std::string>{"fail 1"});
}

TEST_F(UIWebViewDelegateTest, FinishWhileWaitingForStartIsLoggedAndDropped) {
    makeWebView("12.0");
    load(kPage);
    // A finish with no start is logged and dropped; state and count are unchanged.
    play({Event::finish()});
    EXPECT_TRUE(log.contains("BRSWebViewDelegate: Unexpected didFinish while waiting for load start."));
    EXPECT_TRUE(wrapped->reports.empty());
    expectState(BRSWebViewLoadStateWaitingForLoadStart, 0);
}

TEST_F(UIWebViewDelegateTest, LoadsThatAreNotTopLevel) {
    makeWebView("12.0");
    load(kPage);
    play({Event::start(), Event::finish()});

    // Navigations from frame "ad" are not top-level. The cases show a fixed list of schemes
    // compared with case, https and HTTP allowed in any case, and the rest refused unless a
    // handler claims them.
    struct Case {
        std::string url;
        bool allowed;
    } cases[] = {
        {"tel:+441234", true},
        {"mailto:player@example.com", true},
        {"sms:12345", true},
        {"data:text/plain,hi", true},
        {"https://ads.example.com/frame", true},
        {"HTTP://ads.example.com/frame", true},  // the loading system reads schemes in any case
        {"TEL:+441234", false},                  // the list compares with case
        {"itms-apps://store/app", false},
        {"brsfile://localhost/persistent/a.txt", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        page->navigate(url(c.url), platform::NavigationType::LinkActivated, "ad");
        run();
        EXPECT_EQ(lastDecision(), c.allowed);
    }
    // These frame navigations leave the page load's state and count as they were.
    expectState(BRSWebViewLoadStateWaitingForLoadFinish, 0);

    // A scheme served by a registered URL-loading handler can be loaded.
    brs_registerUrlLoadingHandler([](const platform::UrlRequest& request) { return request.url->scheme() == "brsfile"; });
    // The registered predicate claims brsfile, so the same request refused above is now allowed.
    page->navigate(url("brsfile://localhost/persistent/a.txt"), platform::NavigationType::LinkActivated, "ad");
    run();
    EXPECT_EQ(lastDecision(), true);
}

TEST_F(UIWebViewDelegateTest, WithoutWrappedDelegateTheOwnRulesStillHold) {
    makeWebView("11.4");
    wrapped.reset();  // the wrapper held it weakly: gone
    load(kPage);
    EXPECT_EQ(lastDecision(), true);
    play({Event::start(), Event::finish()});
    expectState(BRSWebViewLoadStateIdle, 0);
    // Without a wrapped delegate, an unknown scheme from a frame is still refused.
    page->navigate(url("foo:bar"), platform::NavigationType::LinkActivated, "ad");
    run();
    EXPECT_EQ(lastDecision(), false);
}

TEST_F(UIWebViewDelegateTest, SystemVersionIsReadOncePerProcess) {
    struct Case {
        std::string version;
        bool atLeast12;
    } cases[] = {{"11.0", false}, {"11.4.1", false}, {"11.99", false}, {"12", true}, {"12.0", true}, {"13.2.1", true}};
    // The first call fixes the answer: moving the device to the other side of 12 afterwards
    // changes nothing until freshProcess. "11.99" counts as below 12, and "12" with no minor part
    // counts as 12.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        freshProcess();
        platform::SimulatedDevice::shared().setSystemVersion(c.version);
        EXPECT_EQ(brs_systemVersionIsAtLeast12(), c.atLeast12);
        platform::SimulatedDevice::shared().setSystemVersion(c.atLeast12 ? "11.0" : "12.0");
        EXPECT_EQ(brs_systemVersionIsAtLeast12(), c.atLeast12);
    }
}

}  // namespace
