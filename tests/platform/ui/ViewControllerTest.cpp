/*
 * Checks view controller behaviour on windows in a freshly reset process. The tests cover lazy
 * view loading and the order of appearance and layout events as windows show and controllers are
 * presented or dismissed. They also cover refused overlapping presentations, rotation, status bar
 * appearance and window ownership. Each RecordingViewController appends "name event" strings to
 * one shared log, and show() places a root in a visible key window and clears it. Did-events and
 * completion blocks run only when RunLoop::main().runUntilIdle() does, so tests check the log both
 * before and after it.
 */
#include <gtest/gtest.h>

#include "Recorder.h"
#include "platform/core/Log.h"
#include "platform/core/Process.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SimulatedDevice.h"
#include "platform/ui/Window.h"

using namespace platform;

namespace {

using Events = std::vector<std::string>;

class ViewControllerTest : public ::testing::Test {
protected:
    // Device and application are shared, so resetting on both sides keeps screen size, windows and
    // other process-wide state from leaking between tests.
    void SetUp() override { resetProcessState(); }
    void TearDown() override { resetProcessState(); }

    std::shared_ptr<RecordingViewController> make(const std::string& name) {
        return std::make_shared<RecordingViewController>(name, events);
    }
    // A visible key window with `root` as its root; the events so far are dropped.
    std::shared_ptr<Window> show(const std::shared_ptr<ViewController>& root) {
        auto window = std::make_shared<Window>(Screen::main().bounds());
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        RunLoop::main().runUntilIdle();
        events->clear();
        return window;
    }

    std::shared_ptr<Events> events = std::make_shared<Events>();
};

// The view is made on first access, not at construction, with the screen's bounds as its frame.
// Later accesses return the same view, and viewDidLoad is sent once.
TEST_F(ViewControllerTest, ViewLoadsLazilyOnceWithTheScreensBounds) {
    SimulatedDevice::shared().setScreenSize({320, 480});
    auto vc = make("vc");
    EXPECT_FALSE(vc->isViewLoaded());
    EXPECT_TRUE(events->empty());

    auto view = vc->view();
    EXPECT_TRUE(vc->isViewLoaded());
    EXPECT_EQ(view->frame(), Rect(0, 0, 320, 480));
    EXPECT_EQ(vc->view(), view);
    EXPECT_EQ(*events, Events{"vc viewDidLoad"});
}

// Setting a root on a hidden window loads nothing. makeKeyAndVisible loads the root view, puts it
// under the window with the window's bounds and sends appearance and layout events synchronously.
// A second call sends nothing, even after the loop runs.
TEST_F(ViewControllerTest, ShowingTheWindowLoadsTheRootViewThenSendsAppearanceAndLayout) {
    auto root = make("root");
    auto window = std::make_shared<Window>(Rect{0, 0, 375, 667});
    window->setRootViewController(root);
    EXPECT_FALSE(root->isViewLoaded());  // a hidden window waits until it is shown
    EXPECT_FALSE(window->isKeyWindow());

    window->makeKeyAndVisible();
    EXPECT_EQ(*events, (Events{"root viewDidLoad", "root viewWillAppear", "root viewWillLayoutSubviews",
                               "root viewDidLayoutSubviews", "root viewDidAppear"}));
    EXPECT_TRUE(window->isKeyWindow());
    EXPECT_EQ(Application::shared().keyWindow(), window);
    EXPECT_EQ(root->view()->superview(), window);
    EXPECT_EQ(root->view()->frame(), window->bounds());
    EXPECT_EQ(root->viewWindow(), window);

    events->clear();
    window->makeKeyAndVisible();  // already visible: nothing is sent again
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(events->empty());
}

// Links, the modal view's place at the front of the window and its frame are set at once, but the
// completion waits for the run loop. The presenter's disappearance brackets the modal's
// appearance: root's will-event comes first and its did-event last.
TEST_F(ViewControllerTest, PresentationAndDismissalSendEventsInOrderAndCompleteLater) {
    auto root = make("root");
    auto window = show(root);
    auto modal = make("modal");
    bool presented = false;

    root->presentViewController(modal, true, [&] { presented = true; });
    EXPECT_FALSE(presented);
    EXPECT_EQ(root->presentedViewController(), modal);
    EXPECT_EQ(modal->presentingViewController(), root);
    EXPECT_TRUE(modal->isBeingPresented());
    EXPECT_EQ(window->subviews().back(), modal->view());
    EXPECT_EQ(modal->view()->frame(), window->bounds());
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(presented);
    EXPECT_EQ(*events, (Events{"modal viewDidLoad", "root viewWillDisappear", "modal viewWillAppear",
                               "modal viewWillLayoutSubviews", "modal viewDidLayoutSubviews", "modal viewDidAppear",
                               "root viewDidDisappear"}));
    EXPECT_EQ(window->topViewController(), modal);

    events->clear();
    bool dismissed = false;
    // Dismissal sends the will-events synchronously. The did-events, the unlinking and the
    // completion wait for the run loop.
    modal->dismissViewController(true, [&] { dismissed = true; });  // asked of the presented one: goes to its presenter
    EXPECT_EQ(*events, (Events{"modal viewWillDisappear", "root viewWillAppear"}));
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(*events, (Events{"modal viewWillDisappear", "root viewWillAppear", "modal viewDidDisappear",
                               "root viewDidAppear"}));
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(modal->presentingViewController(), nullptr);
    EXPECT_EQ(modal->view()->superview(), nullptr);
}

// A second presentation is refused with a warning both while the first is still pending and after
// it completes. Its completion never runs, and its view never loads.
TEST_F(ViewControllerTest, PresentingWhileAlreadyPresentingFails) {
    auto root = make("root");
    auto window = show(root);
    auto first = make("first");
    auto second = make("second");
    root->presentViewController(first, false);

    LogCapture log;
    bool ran = false;
    // Still presenting (the first presentation has not even completed), and after it completed.
    root->presentViewController(second, false, [&] { ran = true; });
    RunLoop::main().runUntilIdle();
    root->presentViewController(second, false, [&] { ran = true; });
    RunLoop::main().runUntilIdle();
    EXPECT_FALSE(ran);
    EXPECT_EQ(root->presentedViewController(), first);
    EXPECT_EQ(second->presentingViewController(), nullptr);
    EXPECT_FALSE(second->isViewLoaded());
    EXPECT_EQ(log.count("Warning: Attempt to present RecordingViewController on RecordingViewController which is "
                        "already presenting RecordingViewController"),
              2u);

    // While the dismissal runs the presenter is still presenting.
    root->dismissViewController(false);
    // Even an unanimated dismissal leaves root presenting until the loop runs, so this
    // presentation is refused; the one after the loop succeeds.
    root->presentViewController(second, false, [&] { ran = true; });
    RunLoop::main().runUntilIdle();
    EXPECT_FALSE(ran);
    root->presentViewController(second, false, [&] { ran = true; });
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(ran);
}

// With nothing presented, dismissal sends no events and drops the completion.
TEST_F(ViewControllerTest, DismissingWithNothingPresentedDoesNothing) {
    auto root = make("root");
    auto window = show(root);
    bool ran = false;
    root->dismissViewController(false, [&] { ran = true; });
    RunLoop::main().runUntilIdle();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(events->empty());
}

// Dismissing from root removes a and b together. Only the top controller b and root get appearance
// events, a gets none, and the window keeps root's view alone.
TEST_F(ViewControllerTest, DismissingTakesDownTheWholeStackAbove) {
    auto root = make("root");
    auto window = show(root);
    auto a = make("a");
    auto b = make("b");
    root->presentViewController(a, false);
    RunLoop::main().runUntilIdle();
    a->presentViewController(b, false);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(window->topViewController(), b);

    events->clear();
    root->dismissViewController(false);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(*events, (Events{"b viewWillDisappear", "root viewWillAppear", "b viewDidDisappear",
                               "root viewDidAppear"}));
    EXPECT_EQ(window->topViewController(), root);
    EXPECT_EQ(a->presentedViewController(), nullptr);
    EXPECT_EQ(window->subviews().size(), 1u);
}

// Rotation first sends viewWillTransitionToSize to each controller in the stack while views still
// have the old width, 375. It then resizes window, views, screen and status bar and lays each
// controller out in turn. The status bar keeps its height of 20 and takes the new width of 667.
TEST_F(ViewControllerTest, RotationTransitionsBeforeResizingAndThenLaysOut) {
    auto root = make("root");
    auto window = show(root);
    auto modal = make("modal");
    root->presentViewController(modal, false);
    RunLoop::main().runUntilIdle();
    events->clear();

    SimulatedDevice::shared().rotate({667, 375});
    EXPECT_EQ(*events, (Events{"root viewWillTransitionToSize 667x375 view 375",
                               "modal viewWillTransitionToSize 667x375 view 375", "root viewWillLayoutSubviews",
                               "root viewDidLayoutSubviews", "modal viewWillLayoutSubviews",
                               "modal viewDidLayoutSubviews"}));
    EXPECT_EQ(window->frame(), Rect(0, 0, 667, 375));
    EXPECT_EQ(root->view()->frame(), Rect(0, 0, 667, 375));
    EXPECT_EQ(modal->view()->frame(), Rect(0, 0, 667, 375));
    EXPECT_EQ(Screen::main().bounds(), Rect(0, 0, 667, 375));
    EXPECT_EQ(Application::shared().statusBarFrame(), Rect(0, 0, 667, 20));
    EXPECT_EQ(Application::shared().statusBarOrientation(), InterfaceOrientationLandscapeRight);
}

// With controller-based appearance, the top controller decides. Root's hideStatusBar hides the bar
// and empties its frame, the presented modal shows it, and dismissal hands control back to root.
// With controller-based appearance off, an update request leaves the bar as it is.
TEST_F(ViewControllerTest, StatusBarFollowsTheTopControllerWhenAppearanceIsControllerBased) {
    auto root = make("root");
    auto window = show(root);
    auto& app = Application::shared();
    EXPECT_FALSE(app.isStatusBarHidden());

    root->hideStatusBar = true;
    root->setNeedsStatusBarAppearanceUpdate();
    EXPECT_TRUE(app.isStatusBarHidden());
    EXPECT_EQ(app.statusBarFrame(), Rect());

    auto modal = make("modal");  // shows the bar
    root->presentViewController(modal, false);
    RunLoop::main().runUntilIdle();
    EXPECT_FALSE(app.isStatusBarHidden());
    modal->dismissViewController(false);
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(app.isStatusBarHidden());

    app.setViewControllerBasedStatusBarAppearance(false);
    root->hideStatusBar = false;
    root->setNeedsStatusBarAppearanceUpdate();
    EXPECT_TRUE(app.isStatusBarHidden());
}

// A dismissal asked while the presentation is pending waits until it finishes, completion
// included. A second dismissal asked while one already waits is dropped, so "second dismissal"
// never appears.
TEST_F(ViewControllerTest, ADismissalAskedDuringThePresentationWaitsForItToFinish) {
    auto root = make("root");
    auto window = show(root);
    auto modal = make("modal");
    root->presentViewController(modal, true, [this] { events->push_back("presented"); });
    root->dismissViewController(true, [this] { events->push_back("dismissed"); });
    root->dismissViewController(true, [this] { events->push_back("second dismissal"); });  // one waits already
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(*events, (Events{"modal viewDidLoad", "root viewWillDisappear", "modal viewWillAppear",
                               "modal viewWillLayoutSubviews", "modal viewDidLayoutSubviews", "modal viewDidAppear",
                               "root viewDidDisappear", "presented", "modal viewWillDisappear", "root viewWillAppear",
                               "modal viewDidDisappear", "root viewDidAppear", "dismissed"}));
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(window->topViewController(), root);
}

// The application holds each shown window, so extra outlives its scope until resignKeyAndHide
// releases it. The window shown before becomes key again, and only main remains in windows().
TEST_F(ViewControllerTest, AHiddenWindowIsLetGoAndTheOneShownBeforeIsKeyAgain) {
    auto main = show(make("main"));
    std::weak_ptr<Window> weakExtra;
    {
        auto extra = std::make_shared<Window>(Screen::main().bounds());
        extra->setRootViewController(make("extra"));
        extra->makeKeyAndVisible();
        weakExtra = extra;
    }
    ASSERT_FALSE(weakExtra.expired());  // the application keeps a shown window
    EXPECT_EQ(Application::shared().keyWindow(), weakExtra.lock());
    weakExtra.lock()->resignKeyAndHide();
    EXPECT_TRUE(weakExtra.expired());
    EXPECT_EQ(Application::shared().keyWindow(), main);
    EXPECT_EQ(Application::shared().windows(), std::vector<std::shared_ptr<Window>>{main});
}

// The navigation controller places its root's view inside its own, at full size with the bar
// hidden. The content names root as presenter through its container, and a dismissal asked of the
// content removes the container. Only RecordingViewControllers log, so the container adds no
// entries of its own.
TEST_F(ViewControllerTest, ANavigationControllerShowsItsRootAndPassesAppearanceOn) {
    auto root = make("root");
    auto window = show(root);
    auto content = make("content");
    auto navigation = NavigationController::withRoot(content);
    navigation->setNavigationBarHidden(true);
    root->presentViewController(navigation, false);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(content->view()->superview(), navigation->view());
    EXPECT_EQ(content->view()->frame(), window->bounds());
    EXPECT_EQ(content->presentingViewController(), root);  // through its container
    EXPECT_EQ(*events, (Events{"content viewDidLoad", "root viewWillDisappear", "content viewWillAppear",
                               "content viewWillLayoutSubviews", "content viewDidLayoutSubviews",
                               "content viewDidAppear", "root viewDidDisappear"}));
    events->clear();
    content->dismissViewController(false);  // asked of the content: the container goes
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(*events, (Events{"content viewWillDisappear", "root viewWillAppear", "content viewDidDisappear",
                               "root viewDidAppear"}));
}

}  // namespace
