/*
 * Exercises the in-app browser's view controller directly, inside a launched app that has an Echo
 * test plugin. The fixture's open builds the window from an option string in the plugin's order,
 * attaches a RecordingNavigation delegate and takes the SimulatedPage behind its web view. present
 * then puts the window on screen from a presenter in a fresh host window. Tests call navigateTo
 * and close, play load events on the page, and check frames, toolbar items, label and spinner
 * state, the delegate's call log, and the user-agent lock that BRSUserAgentUtil grants to one
 * holder at a time.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Plugins/in-app-browser/BRSInAppBrowserViewController.h"
#include "platform/core/Url.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "platform/web/SimulatedPage.h"
#include "shell/BRSUserAgentUtil.h"
#include "shell/internal/BRSViewController.h"
#include "tests/support/BridgedApp.h"
#include "tests/support/TestPlugins.h"

using platform::Rect;
using platform::SimulatedPage;
using platform::Url;

namespace {

using Window = BRSInAppBrowserViewController;
using LoadEvent = SimulatedPage::LoadEvent;

// Records what the window reports; answers every load with `answer`.
struct RecordingNavigation : BRSInAppBrowserNavigationDelegate {
    // Each delegate callback in order, as text, so tests can compare whole sequences such as
    // decide, start, finish.
    std::vector<std::string> calls;
    // Returned as it is from every load decision; true lets each load go ahead.
    std::optional<bool> answer = true;
    // Counts browserExit calls; the tests expect one per close, whether it comes from close() or
    // from the close button.
    int exits = 0;

    std::optional<bool> shouldStartLoadWithRequest(platform::LegacyWebView&,
                                                   const std::shared_ptr<const platform::UrlRequest>& request,
                                                   platform::LegacyNavigationType) override {
        // The URL follows "decide ", or nothing when the request carries none, so the log stays
        // comparable as plain text.
        calls.push_back("decide " + (request->url ? request->url->absoluteString() : ""));
        return answer;
    }
    void webViewDidStartLoad(platform::LegacyWebView&) override { calls.push_back("start"); }
    void webViewDidFinishLoad(platform::LegacyWebView&) override { calls.push_back("finish"); }
    void didFailLoadWithError(platform::LegacyWebView&, const platform::Error& error) override {
        calls.push_back("fail " + std::to_string(error.code));
    }
    void browserExit() override { ++exits; }
};

// Dereferences the parse result without a check, so callers pass only well-formed literal URLs.
Url url(const std::string& text) { return *Url::parse(text); }

std::string userAgentSetting() {
    // Reads the UserAgent default that the window and the shell write before their loads; a
    // missing key reads as empty text.
    return platform::UserDefaults::standard().stringForKey("UserAgent").value_or("");
}

// Someone else who asks for the user-agent lock (as the shell does for its page loads) and gives it
// back as soon as it has it.
struct LockWaiter {
    // Held through a shared pointer that is copied into the callback, so the callback can still
    // set it after this LockWaiter is gone, and a test can read it right after construction to see
    // whether the lock was free.
    std::shared_ptr<bool> granted = std::make_shared<bool>(false);
    LockWaiter() {
        BRSUserAgentUtil::acquireLock([granted = granted](std::int64_t token) {
            *granted = true;
            // Handing the token back at once means this waiter never holds up the window or a
            // later asker.
            BRSUserAgentUtil::releaseLock(&token);
        });
    }
};

class BrowserWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Registers the Echo plugin before launch, so the command bridge has a real command that
        // the window's page could try to reach.
        app.feature("Echo", EchoPlugin::kClassName).beforeLaunch(registerTestPlugins);
        mainPage = bridged.launch().page;  // the start page has loaded and the lock is free
    }

    // A window made and set up as the plugin does; its page holds loads when `hold`.
    std::shared_ptr<Window> open(const std::string& options = "", bool hold = false) {
        const auto parsed = BRSInAppBrowserOptions::parseOptions(options);
        // The first agent is the window's own and the second is the shell's; tests later find one
        // or the other in the UserAgent default.
        window = Window::create("WindowAgent/1", "ShellAgent/1", parsed);
        window->setNavigationDelegate(navigation);
        // Bars are applied after the delegate is set, as the plugin does; each call lays out the
        // web view, label and toolbar again.
        window->showLocationBar(parsed->location());
        window->showToolBar(parsed->toolbar(), parsed->toolbarposition());
        page = SimulatedPage::of(*window->webView());
        // Holding loads lets a test play start, finish or fail reports itself; otherwise the page
        // completes each load on its own.
        page->setHoldsLoads(hold);
        return window;
    }

    // Presents the window as the plugin does: from the root of a window made for it.
    std::shared_ptr<BRSInAppBrowserNavigationController> present() {
        // The host covers the main screen, 375 by 667 in these tests, and becomes key, so a later
        // test can watch key status return to the shell's window.
        auto host = std::make_shared<platform::Window>(platform::Screen::main().bounds());
        presenter = std::make_shared<BRSInAppBrowserPresenter>();
        host->setRootViewController(presenter);
        host->makeKeyAndVisible();
        // A hidden navigation bar leaves the window's own toolbar as the only bar, and the window
        // answers the controller's rotation questions.
        auto navigationController = BRSInAppBrowserNavigationController::withRoot(window);
        navigationController->setOrientationDelegate(window);
        navigationController->setNavigationBarHidden(true);
        presenter->presentViewController(navigationController, true);
        // Runs until the animated presentation settles, because the top toolbar's frame depends on
        // the window being on screen.
        app.runUntilIdle();
        return navigationController;
    }

    BridgedApp bridged;
    AppHarness& app = bridged.app;
    BridgePage& bridge = bridged.bridge;
    std::shared_ptr<SimulatedPage> mainPage;
    std::shared_ptr<RecordingNavigation> navigation = std::make_shared<RecordingNavigation>();
    std::shared_ptr<Window> window;
    std::shared_ptr<SimulatedPage> page;
    std::shared_ptr<BRSInAppBrowserPresenter> presenter;
};

// On a 375 by 667 screen with the toolbar at the bottom, the toolbar spans 623 to 667 and the
// 21-point label spans 602 to 623, which leaves 602 for the web view. Hiding the label gives 623,
// hiding the toolbar gives 667 - 21 = 646, and hiding both gives 667. At the top, the 44-point
// toolbar sits at y 20 under the status bar, or at 0 without one, and the web view starts at 44.
TEST_F(BrowserWindowTest, EachArrangementOfTheBarsGivesItsFrames) {
    struct Case {
        std::string options;
        bool statusBarHidden;
        Rect web;
        Rect toolbar;
        bool toolbarShown;
        Rect label;
        bool labelShown;
    };
    // A hidden bar keeps its last frame and only isHidden changes, so the toolbar=no rows still
    // expect the toolbar at 623; the uppercase TOP row expects the bottom layout.
    const Case cases[] = {
        {"", false, {0, 0, 375, 602}, {0, 623, 375, 44}, true, {5, 602, 370, 21}, true},
        {"toolbarposition=TOP", false, {0, 0, 375, 602}, {0, 623, 375, 44}, true, {5, 602, 370, 21}, true},
        {"location=no", false, {0, 0, 375, 623}, {0, 623, 375, 44}, true, {5, 602, 370, 21}, false},
        {"toolbar=no", false, {0, 0, 375, 646}, {0, 623, 375, 44}, false, {5, 646, 370, 21}, true},
        {"location=no,toolbar=no", false, {0, 0, 375, 667}, {0, 623, 375, 44}, false, {5, 602, 370, 21}, false},
        // At the top the toolbar sits below the status bar once on screen.
        {"toolbarposition=top", false, {0, 44, 375, 602}, {0, 20, 375, 44}, true, {5, 646, 370, 21}, true},
        {"toolbarposition=top", true, {0, 44, 375, 602}, {0, 0, 375, 44}, true, {5, 646, 370, 21}, true},
        {"toolbarposition=top,location=no", false, {0, 44, 375, 623}, {0, 20, 375, 44}, true, {5, 646, 370, 21}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options + (c.statusBarHidden ? " (no status bar)" : ""));
        // Both switches are set so that, in every row, the window sees a visible or a hidden
        // status bar in the same way.
        platform::Application::shared().setViewControllerBasedStatusBarAppearance(!c.statusBarHidden);
        app.device().setStatusBarHidden(c.statusBarHidden);
        open(c.options);
        present();
        EXPECT_EQ(window->webView()->frame(), c.web);
        EXPECT_EQ(window->toolbar()->frame(), c.toolbar);
        EXPECT_EQ(window->toolbar()->isHidden(), !c.toolbarShown);
        EXPECT_EQ(window->addressLabel()->frame(), c.label);
        EXPECT_EQ(window->addressLabel()->isHidden(), !c.labelShown);
        // Closing and idling before the next row leaves no window or presentation behind, so every
        // row starts from a fresh open.
        window->close();
        app.runUntilIdle();
    }
}

// The frame log gains a line only when a change moves the web view. Showing the toolbar at the top
// puts the web view at y 44 with 667 - 44 - 21 = 602 points.
TEST_F(BrowserWindowTest, ShowingABarAgainMovesTheWebViewAndLogsItsFrame) {
    open("toolbar=no");
    app.log().clear();
    window->showToolBar(false, "top");  // already hidden: nothing changes
    EXPECT_TRUE(app.log().lines().empty());
    window->showToolBar(true, "top");
    EXPECT_EQ(window->webView()->frame(), Rect(0, 44, 375, 602));
    EXPECT_EQ(window->addressLabel()->frame(), Rect(5, 602, 370, 21));
    // Hiding the label while the toolbar is shown moves the web view again, and that change is the
    // log's second line.
    window->showLocationBar(false);
    EXPECT_EQ(window->webView()->frame(), Rect(0, 0, 375, 623));
    EXPECT_EQ(app.log().lines(), (std::vector<std::string>{"Setting the WebView's frame to {{0, 44}, {375, 602}}",
                                                           "Setting the WebView's frame to {{0, 0}, {375, 623}}"}));
}

TEST_F(BrowserWindowTest, TheViewsAreBuiltAsTheWindowNeedsThem) {
    open();
    const auto& items = window->toolbar()->items();
    // The items, in order, are close as a Done item, a flexible space, back, a 20-point fixed
    // space, and forward.
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0], window->closeButton());
    EXPECT_EQ(items[0]->systemItemKind(), platform::BarButtonSystemItemDone);
    EXPECT_EQ(items[1]->systemItemKind(), platform::BarButtonSystemItemFlexibleSpace);
    EXPECT_EQ(items[2], window->backButton());
    EXPECT_EQ(items[2]->title(), "\u25C4");
    EXPECT_EQ(items[3]->systemItemKind(), platform::BarButtonSystemItemFixedSpace);
    EXPECT_EQ(items[3]->width(), 20);
    EXPECT_EQ(items[4], window->forwardButton());
    EXPECT_EQ(items[4]->title(), "\u25BA");
    EXPECT_TRUE(window->backButton()->isEnabled());  // before the first load
    EXPECT_TRUE(window->forwardButton()->isEnabled());
    EXPECT_EQ(window->addressLabel()->text(), "Loading...");
    // 187.5 and 301 are half of the web view's 375 by 602.
    EXPECT_EQ(window->spinner()->frame(), Rect(187.5, 301, 20, 20));  // its corner at the web view's centre
    EXPECT_FALSE(window->spinner()->isAnimating());
    EXPECT_TRUE(window->spinner()->isHidden());
    const auto& subviews = window->view()->subviews();
    // The web view comes first among the four subviews, so it lies beneath the others, and the
    // spinner comes last, on top.
    ASSERT_EQ(subviews.size(), 4u);
    EXPECT_EQ(subviews[0], window->webView());
    EXPECT_EQ(subviews[3], window->spinner());

    // After a title is set, item 0 must still be the button that closeButton() returns, now
    // bordered, tinted and titled, and back keeps its place.
    window->setCloseButtonTitle("Close");
    const auto& titled = window->toolbar()->items();
    EXPECT_EQ(titled[0], window->closeButton());
    EXPECT_EQ(titled[0]->title(), "Close");
    EXPECT_EQ(titled[0]->style(), platform::BarButtonItemStyleBordered);
    EXPECT_EQ(titled[0]->tintColor(), (platform::Color{60 / 255.0, 136 / 255.0, 230 / 255.0, 1}));
    EXPECT_EQ(titled[2], window->backButton());
}

TEST_F(BrowserWindowTest, LoadReportsDriveTheLabelSpinnerAndHistoryButtons) {
    // With loads held, navigateTo only records the decision; the label, spinner and buttons change
    // when the test plays start and finish.
    open("", true);
    window->navigateTo(url("https://example.org/one"));
    app.runUntilIdle();
    page->play({LoadEvent::start()});
    app.runUntilIdle();
    EXPECT_EQ(window->addressLabel()->text(), "Loading...");
    EXPECT_TRUE(window->spinner()->isAnimating());
    EXPECT_FALSE(window->spinner()->isHidden());
    // With no history yet, both buttons turn disabled once a load starts, unlike before the first
    // load.
    EXPECT_FALSE(window->backButton()->isEnabled());
    EXPECT_FALSE(window->forwardButton()->isEnabled());
    page->play({LoadEvent::finish()});
    app.runUntilIdle();
    // On finish the label shows the loaded URL and currentURL reports it.
    EXPECT_EQ(window->addressLabel()->text(), "https://example.org/one");
    EXPECT_FALSE(window->spinner()->isAnimating());
    EXPECT_EQ(window->currentURL(), url("https://example.org/one"));
    EXPECT_EQ(navigation->calls, (std::vector<std::string>{"decide https://example.org/one", "start", "finish"}));

    // From here loads complete by themselves, so a second navigation creates history and back
    // becomes usable.
    page->setHoldsLoads(false);
    window->navigateTo(url("https://example.org/two"));
    app.runUntilIdle();
    EXPECT_TRUE(window->backButton()->isEnabled());
    // Tapping back loads the first URL again and leaves a forward entry.
    window->backButton()->tap();
    app.runUntilIdle();
    EXPECT_EQ(page->frameUrl(), url("https://example.org/one"));
    EXPECT_TRUE(window->forwardButton()->isEnabled());
}

TEST_F(BrowserWindowTest, AFailedLoadShowsLoadErrorAndIsReported) {
    open("", true);
    window->navigateTo(url("https://unreachable.example/"));
    app.runUntilIdle();
    // A fail after start stops the spinner, sets the label to Load Error, logs the code with its
    // message, and reaches the delegate last.
    page->play({LoadEvent::start(), LoadEvent::fail(-1003)});
    app.runUntilIdle();
    EXPECT_EQ(window->addressLabel()->text(), "Load Error");
    EXPECT_FALSE(window->spinner()->isAnimating());
    EXPECT_TRUE(app.log().contains("webView:didFailLoadWithError - -1003: load failed"));
    EXPECT_EQ(navigation->calls.back(), "fail -1003");
}

TEST_F(BrowserWindowTest, TheFirstLoadTakesTheLockAndSetsTheWindowsUserAgent) {
    open();
    window->navigateTo(url("https://example.org/"));
    // The lock is free after launch, so navigateTo takes it at once: the state is Held, a token is
    // stored, and the window's agent is written to the defaults before the load itself runs on the
    // next idle.
    EXPECT_EQ(window->lockState(), Window::LockState::Held);
    EXPECT_NE(window->userAgentLockToken(), 0);
    EXPECT_EQ(userAgentSetting(), "WindowAgent/1");
    app.runUntilIdle();
    ASSERT_EQ(page->loads().size(), 1u);
    EXPECT_EQ(page->loads()[0].userAgent, "WindowAgent/1");
    // Another asker queues behind the window and is not granted while the window keeps its token.
    LockWaiter shell;
    EXPECT_FALSE(*shell.granted);  // kept until the window closes

    // Later loads go at once without setting the user agent again.
    platform::UserDefaults::standard().registerDefaults(platform::Json{{"UserAgent", "Other/1"}});
    window->navigateTo(url("https://example.org/next"));
    app.runUntilIdle();
    EXPECT_EQ(userAgentSetting(), "Other/1");
    EXPECT_EQ(page->loads().size(), 2u);

    // close hands the token back, zeroes it, and grants the queued waiter within the same call.
    window->close();
    EXPECT_EQ(window->userAgentLockToken(), 0);
    EXPECT_TRUE(*shell.granted);
}

TEST_F(BrowserWindowTest, WhileTheLockIsAskedForOnlyTheLatestUrlLoads) {
    // The test takes the lock first, so the window's request waits in Requested. Both navigations
    // are kept back, and once the lock arrives only the second URL loads, one load in all.
    std::int64_t holder = 0;
    BRSUserAgentUtil::acquireLock([&](std::int64_t token) { holder = token; });
    open();
    window->navigateTo(url("https://example.org/first"));
    window->navigateTo(url("https://example.org/latest"));
    app.runUntilIdle();
    EXPECT_EQ(window->lockState(), Window::LockState::Requested);
    EXPECT_TRUE(page->loads().empty());

    // Releasing passes the lock to the window, which then loads and moves to Held.
    BRSUserAgentUtil::releaseLock(&holder);
    app.runUntilIdle();
    ASSERT_EQ(page->loads().size(), 1u);
    EXPECT_EQ(page->loads()[0].request->url, url("https://example.org/latest"));
    EXPECT_EQ(window->lockState(), Window::LockState::Held);
}

TEST_F(BrowserWindowTest, AWindowClosedWhileWaitingForTheLockGivesItBackAtOnce) {
    // A closed window still sits in the lock's queue. When its turn comes it loads nothing and
    // passes the lock on, so a fresh waiter is granted during its own construction.
    std::int64_t holder = 0;
    BRSUserAgentUtil::acquireLock([&](std::int64_t token) { holder = token; });
    open();
    window->navigateTo(url("https://example.org/"));
    window->close();
    BRSUserAgentUtil::releaseLock(&holder);  // the closed window's turn comes and goes
    app.runUntilIdle();
    EXPECT_TRUE(page->loads().empty());
    EXPECT_EQ(window->userAgentLockToken(), 0);

    EXPECT_TRUE(*LockWaiter().granted);  // the shell's next page load is not blocked
}

TEST_F(BrowserWindowTest, APageWithoutABodyPutsTheShellsUserAgentBack) {
    open();
    // The handler answers true only to the body check and gives no result for any other script.
    // That true answer makes the window write the shell's agent back while it keeps the lock.
    page->addEvaluationHandler([](SimulatedPage&, const std::string& script) -> std::optional<platform::EvaluationResult> {
        if (script == "document.body==null") return platform::EvaluationResult(platform::Json(true));
        return std::nullopt;
    });
    window->navigateTo(url("https://example.org/empty"));
    app.runUntilIdle();
    EXPECT_EQ(userAgentSetting(), "ShellAgent/1");
    EXPECT_EQ(window->lockState(), Window::LockState::Held);
}

TEST_F(BrowserWindowTest, AfterCloseNothingLoadsAndTheCurrentUrlIsGone) {
    open();
    window->navigateTo(url("https://example.org/"));
    app.runUntilIdle();
    // close reports exit to the delegate once and drops the current URL; with the delegate
    // cleared, a navigation the page starts itself is refused.
    window->close();
    EXPECT_EQ(navigation->exits, 1);
    EXPECT_EQ(window->currentURL(), std::nullopt);
    window->setNavigationDelegate({});  // as the plugin lets go of it
    page->navigate(url("https://example.org/later"));
    app.runUntilIdle();
    ASSERT_FALSE(page->decisions().empty());
    EXPECT_EQ(page->decisions().back().allowed, false);
}

TEST_F(BrowserWindowTest, TheWindowsPageHasNoCommandBridge) {
    open();
    window->navigateTo(url("https://example.org/"));
    app.runUntilIdle();
    // Counts how often the shell's bridge page evaluated its fetch script; a command that reached
    // the bridge would make it fetch again.
    const auto fetches = [&] {
        const auto& scripts = bridge.evaluatedScripts();
        return std::count(scripts.begin(), scripts.end(), std::string(BridgePage::kFetchScript));
    };
    const auto before = fetches();
    // From the window's page, tries a navigation to the ready URL and a posted message naming a
    // forged Echo call; neither may make the shell fetch or answer callback Echo9.
    page->navigate(url("vek://ready"));
    page->postMessage("brisel", platform::Json::array({"Echo9", "Echo", "echo", {"forged"}}));
    app.runUntilIdle();
    EXPECT_EQ(fetches(), before);
    EXPECT_TRUE(bridge.answers("Echo9").empty());
}

TEST_F(BrowserWindowTest, TheCloseButtonClosesAndTheHostWindowGoesAway) {
    open();
    const auto navigationController = present();
    // The host window is key while the browser is shown. A dismissal sent to the navigation
    // controller itself leaves it presented. The close button tells the delegate at once, and
    // after idling it hides the host and makes the shell's window key again.
    const auto host = presenter->viewWindow();
    EXPECT_EQ(platform::Application::shared().keyWindow(), host);
    navigationController->dismissViewController(true);  // a stray dismissal: ignored
    app.runUntilIdle();
    EXPECT_EQ(presenter->presentedViewController(), navigationController);

    window->closeButton()->tap();
    EXPECT_EQ(navigation->exits, 1);
    app.runUntilIdle();
    EXPECT_EQ(presenter->presentedViewController(), nullptr);
    EXPECT_FALSE(host->isVisible());
    EXPECT_EQ(platform::Application::shared().keyWindow(), app.viewController()->viewWindow());
}

TEST_F(BrowserWindowTest, RotationQuestionsGoToTheOrientationDelegate) {
    open();
    auto navigationController = BRSInAppBrowserNavigationController::withRoot(window);
    navigationController->setOrientationDelegate(window);
    // Without an orientation delegate the window answers portrait and allows autorotation, and the
    // navigation controller allows landscape left. Once the shell's controller is the window's
    // delegate, the navigation controller gives the shell's answers.
    EXPECT_EQ(window->supportedInterfaceOrientations(), platform::InterfaceOrientationMaskPortrait);
    EXPECT_TRUE(window->shouldAutorotate());
    EXPECT_TRUE(navigationController->shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientationLandscapeLeft));

    const auto shell = app.viewController();
    window->setOrientationDelegate(std::static_pointer_cast<BRSScreenOrientationDelegate>(shell));
    EXPECT_EQ(navigationController->supportedInterfaceOrientations(), shell->supportedInterfaceOrientations());
    EXPECT_EQ(navigationController->shouldAutorotate(), shell->shouldAutorotate());
}

}  // namespace
