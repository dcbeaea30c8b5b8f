/*
 * Drives the simulated device against the shared Application and checks the order of life-cycle
 * callbacks, notifications and view controller appearance events through recorded strings. A
 * RecordingDelegate and the fixture's notification observers append to one shared Events vector.
 * Each expected list therefore interleaves delegate calls with the notifications that follow them.
 * Most tests call launch() to install a fresh delegate and start from an empty log. They then
 * drive SimulatedDevice (background, activation, memory warnings, URLs, status bar, background
 * tasks) and compare the log or the resulting application and device state.
 */
#include <gtest/gtest.h>

#include "platform/core/Log.h"

#include <any>

#include "Recorder.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Process.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SimulatedDevice.h"
#include "platform/ui/SystemSound.h"
#include "platform/ui/Window.h"

using namespace platform;

namespace {

using Events = std::vector<std::string>;

// A delegate that records its calls and, at launch, shows a window with a recording root.
class RecordingDelegate : public ApplicationDelegate {
public:
    // Shares the fixture's events vector, so delegate calls and notifications land in one ordered
    // log.
    explicit RecordingDelegate(std::shared_ptr<Events> events) : events_(std::move(events)) {}

    // The window is built inside the launch callback. That places the root controller's load,
    // appearance and layout events between didFinishLaunching and the launch notification, as the
    // first test expects.
    bool didFinishLaunching(Application&, const Json&) override {
        add("didFinishLaunching");
        root = std::make_shared<RecordingViewController>("root", events_);
        window = std::make_shared<Window>(Screen::main().bounds());
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        return true;
    }
    // Records the URL and the options dumped as text, so tests see exactly which option keys were
    // passed. Returning true makes openURLFromOtherApp report success.
    bool openURL(Application&, const Url& url, const Json& options) override {
        add("openURL " + url.absoluteString() + " " + options.dump());
        return true;
    }
    void didReceiveMemoryWarning(Application&) override { add("didReceiveMemoryWarning"); }
    // The state is read at call time. It shows that will- callbacks still see the old state while
    // did- callbacks see the new one, as in "didEnterBackground (background)".
    void willResignActive(Application& app) override { add("willResignActive", app); }
    void didEnterBackground(Application& app) override { add("didEnterBackground", app); }
    void willEnterForeground(Application& app) override { add("willEnterForeground", app); }
    void didBecomeActive(Application& app) override { add("didBecomeActive", app); }
    void willTerminate(Application&) override { add("willTerminate"); }

    // Public so tests can reach the root controller and window made at launch; these references
    // keep both alive as long as the delegate lives.
    std::shared_ptr<RecordingViewController> root;
    std::shared_ptr<Window> window;

private:
    void add(const std::string& event) { events_->push_back(event); }
    // Indexes names by the integer value of applicationState(), so the array's order has to follow
    // the enum's: Active, Inactive, Background.
    void add(const std::string& event, Application& app) {
        static const char* names[] = {"active", "inactive", "background"};
        events_->push_back(event + " (" + names[int(app.applicationState())] + ")");
    }
    std::shared_ptr<Events> events_;
};

class SimulatedDeviceTest : public ::testing::Test {
protected:
    // Appends each of the seven application notifications by name, so they interleave with the
    // delegate's own entries in the same log.
    void SetUp() override {
        const char* names[] = {
            "UIApplicationDidFinishLaunchingNotification",     "UIApplicationWillResignActiveNotification",
            "UIApplicationDidEnterBackgroundNotification",     "UIApplicationWillEnterForegroundNotification",
            "UIApplicationDidBecomeActiveNotification",        "UIApplicationWillTerminateNotification",
            "UIApplicationDidReceiveMemoryWarningNotification"};
        for (const char* name : names) {
            NotificationCenter::defaultCenter().addObserver(
                name, nullptr, [this](const Notification& n) { events->push_back(n.name); });
        }
    }

    // Launches with a fresh RecordingDelegate and then clears the log, so a test sees only the
    // events its own steps cause.
    void launch() {
        Application::shared().launch([this] {
            delegate = std::make_shared<RecordingDelegate>(events);
            return delegate;
        });
        events->clear();
    }

    // Dereferences the parse result directly; every text the tests pass here parses.
    Url url(const char* text) { return *Url::parse(text); }

    std::shared_ptr<Events> events = std::make_shared<Events>();
    std::shared_ptr<RecordingDelegate> delegate;
};

// Launch sends everything synchronously, in this order: the delegate, the root controller's load,
// appearance and layout, the launch notification, then activation. The state is already Active
// when didBecomeActive runs.
TEST_F(SimulatedDeviceTest, LaunchShowsTheWindowThenBecomesActive) {
    Application::shared().launch([this] {
        delegate = std::make_shared<RecordingDelegate>(events);
        return delegate;
    });
    EXPECT_EQ(*events, (Events{"didFinishLaunching", "root viewDidLoad", "root viewWillAppear",
                               "root viewWillLayoutSubviews", "root viewDidLayoutSubviews", "root viewDidAppear",
                               "UIApplicationDidFinishLaunchingNotification", "didBecomeActive (active)",
                               "UIApplicationDidBecomeActiveNotification"}));
    EXPECT_EQ(Application::shared().applicationState(), ApplicationState::Active);
    EXPECT_EQ(Application::shared().delegate(), delegate);
}

// Each transition calls the delegate before posting its notification. Going to the background from
// Active passes through willResignActive first, and becoming active from the background passes
// through willEnterForeground first. Entering the background again, or resigning while in the
// background, sends nothing.
TEST_F(SimulatedDeviceTest, LifeCycleRunsDelegateThenNotificationTakingTheStepsInBetween) {
    launch();
    auto& device = SimulatedDevice::shared();

    device.enterBackground();  // from active: resigns first
    EXPECT_EQ(*events, (Events{"willResignActive (active)", "UIApplicationWillResignActiveNotification",
                               "didEnterBackground (background)", "UIApplicationDidEnterBackgroundNotification"}));
    EXPECT_EQ(Application::shared().applicationState(), ApplicationState::Background);

    events->clear();
    device.enterBackground();  // already there
    device.resignActive();
    EXPECT_TRUE(events->empty());

    device.becomeActive();  // from the background: enters the foreground first
    EXPECT_EQ(*events, (Events{"willEnterForeground (background)", "UIApplicationWillEnterForegroundNotification",
                               "didBecomeActive (active)", "UIApplicationDidBecomeActiveNotification"}));

    // Resigning and becoming active again is a one-step round trip. Terminating from Active sends
    // only willTerminate and its notification, without resigning first.
    events->clear();
    device.resignActive();
    device.becomeActive();
    device.terminate();
    EXPECT_EQ(*events, (Events{"willResignActive (active)", "UIApplicationWillResignActiveNotification",
                               "didBecomeActive (active)", "UIApplicationDidBecomeActiveNotification",
                               "willTerminate", "UIApplicationWillTerminateNotification"}));
}

// A memory warning reaches the delegate first, then the notification, then each controller in
// presentation order: root before the modal it presents.
TEST_F(SimulatedDeviceTest, MemoryWarningReachesDelegateNotificationAndViewControllers) {
    launch();
    auto modal = std::make_shared<RecordingViewController>("modal", events);
    delegate->root->presentViewController(modal, false);
    // Runs the presentation's deferred work now, so none of it lands in the log after the clear.
    RunLoop::main().runUntilIdle();
    events->clear();

    SimulatedDevice::shared().memoryWarning();
    EXPECT_EQ(*events, (Events{"didReceiveMemoryWarning", "UIApplicationDidReceiveMemoryWarningNotification",
                               "root didReceiveMemoryWarning", "modal didReceiveMemoryWarning"}));
}

// Before launch there is no delegate, and the call reports false. The options object is empty when
// neither source application nor annotation is given; with both, each appears under its own key.
TEST_F(SimulatedDeviceTest, UrlFromAnotherAppCarriesOnlyTheOptionsGiven) {
    auto& device = SimulatedDevice::shared();
    EXPECT_FALSE(device.openURLFromOtherApp(url("game://a")));  // no delegate yet
    launch();
    EXPECT_TRUE(device.openURLFromOtherApp(url("game://a")));
    EXPECT_TRUE(device.openURLFromOtherApp(url("game://b"), "com.example.other", Json{{"k", 1}}));
    EXPECT_EQ(*events, (Events{"openURL game://a {}",
                               "openURL game://b {\"UIApplicationOpenURLOptionsAnnotationKey\":{\"k\":1},"
                               "\"UIApplicationOpenURLOptionsSourceApplicationKey\":\"com.example.other\"}"}));
}

// Schemes match regardless of case (HTTP, MAILTO), and only web, mail and phone schemes open.
// After setOpenableSchemes limits the device to itms-apps, a URL opens only when both the system
// and the device accept its scheme.
TEST_F(SimulatedDeviceTest, OpeningUrlsInTheSystemIsRecordedAndOnlyWebMailAndPhoneUrlsOpen) {
    auto& app = Application::shared();
    auto& device = SimulatedDevice::shared();
    LogCapture log;
    struct Case {
        const char* url;
        bool opens;
    };
    const Case cases[] = {
        {"https://example.com/a?b=1", true}, {"HTTP://example.com/", true}, {"MAILTO:someone@example.com", true},
        {"tel:+1555123", true},              {"file:///etc/passwd", false}, {"data:text/plain,x", false},
        {"javascript:alert(1)", false},       {"itms-apps://store.example/app", false}, {"game://level", false},
    };
    for (const auto& c : cases) EXPECT_EQ(app.openURL(url(c.url)), c.opens) << c.url;
    device.setOpenableSchemes({"itms-apps"});
    EXPECT_FALSE(app.openURL(url("itms-apps://store.example/app")));  // the device could; the system does not
    EXPECT_FALSE(app.openURL(url("https://example.com/")));            // the device cannot

    // Every attempt is recorded, refused or not: nine table URLs plus the two afterwards make
    // eleven.
    ASSERT_EQ(device.openedUrls().size(), std::size(cases) + 2);
    EXPECT_EQ(device.openedUrls()[0].absoluteString(), "https://example.com/a?b=1");
    EXPECT_EQ(log.count("Application: the system opens no URL of the scheme \"file\""), 1u);
    // Six lines: the five refused schemes of the table plus the later itms-apps. The https URL
    // that only the device refuses adds no system log line.
    EXPECT_EQ(log.lines().size(), 6u);  // one line per refused URL
    EXPECT_FALSE(app.isDesktopHandOffEnabled());

    playSystemSound(kSystemSoundVibrate);
    // The device keeps the raw id that playSystemSound was given.
    EXPECT_EQ(device.playedSounds(), std::vector<SystemSoundId>{4095});
}

// first is captured by reference, so its handler reads the id assigned after beginBackgroundTask
// returns and ends its own task. A task ended before expiry never runs its handler, and ending
// kInvalidBackgroundTask changes nothing. A task with no handler outlives expiry, leaving only
// stubborn listed.
TEST_F(SimulatedDeviceTest, ExpiredBackgroundTasksRunTheirHandlers) {
    auto& app = Application::shared();
    std::vector<BackgroundTaskIdentifier> expired;
    BackgroundTaskIdentifier first = kInvalidBackgroundTask;
    first = app.beginBackgroundTask([&] {
        expired.push_back(first);
        app.endBackgroundTask(first);
    });
    const auto ended = app.beginBackgroundTask([&] { expired.push_back(99); });
    const auto stubborn = app.beginBackgroundTask(nullptr);  // no handler: stays until ended
    EXPECT_NE(first, kInvalidBackgroundTask);
    EXPECT_NE(first, ended);

    app.endBackgroundTask(ended);
    app.endBackgroundTask(kInvalidBackgroundTask);
    SimulatedDevice::shared().expireBackgroundTasks();
    EXPECT_EQ(expired, std::vector<BackgroundTaskIdentifier>{first});
    EXPECT_EQ(app.backgroundTasks(), std::vector<BackgroundTaskIdentifier>{stubborn});
}

// Setting the same frame twice, or hiding twice, is announced once each, and the hidden
// notification carries the new value as a bool in userInfo. While the bar is hidden the
// application reports an empty frame, yet the device keeps the frame it was given.
TEST_F(SimulatedDeviceTest, StatusBarChangesAreAnnounced) {
    auto& device = SimulatedDevice::shared();
    std::vector<std::any> hidden;
    int frames = 0;
    NotificationCenter::defaultCenter().addObserver(ApplicationStatusBarHiddenDidChangeNotification, nullptr,
                                                    [&](const Notification& n) { hidden.push_back(n.userInfo); });
    NotificationCenter::defaultCenter().addObserver(UIApplicationDidChangeStatusBarFrameNotification, nullptr,
                                                    [&](const Notification&) { ++frames; });
    EXPECT_EQ(Application::shared().statusBarFrame(), Rect(0, 0, 375, 20));

    device.setStatusBarFrame({0, 0, 375, 40});
    device.setStatusBarFrame({0, 0, 375, 40});
    Application::shared().setStatusBarHidden(true);
    Application::shared().setStatusBarHidden(true);
    EXPECT_EQ(frames, 1);
    ASSERT_EQ(hidden.size(), 1u);
    EXPECT_TRUE(std::any_cast<bool>(hidden[0]));
    EXPECT_EQ(Application::shared().statusBarFrame(), Rect());
    EXPECT_EQ(device.statusBarFrame(), Rect(0, 0, 375, 40));
}

// Counts the status bar taps it is offered and declines each, so the scroll view's offset has to
// stay put.
class TapCatcher : public ScrollViewDelegate {
public:
    int taps = 0;
    bool scrollViewShouldScrollToTop(ScrollView&) override {
        ++taps;
        return false;
    }
};

// tapStatusBar acts only when exactly one scroll view in the window has scrollsToTop set; with two
// candidates it returns false and asks no delegate. Once one candidate remains it returns true
// even though the delegate declines, and the offset stays at 667.
TEST_F(SimulatedDeviceTest, StatusBarTapReachesTheOnlyScrollViewThatScrollsToTop) {
    launch();
    auto view = delegate->root->view();
    auto first = std::make_shared<ScrollView>(Rect{0, 0, 10, 10});
    auto second = std::make_shared<ScrollView>(Rect{0, 0, 10, 10});
    auto catcher = std::make_shared<TapCatcher>();
    second->setDelegate(catcher);
    second->setContentOffset({0, 667});
    view->addSubview(first);
    view->addSubview(second);

    EXPECT_FALSE(SimulatedDevice::shared().tapStatusBar());  // two candidates: neither is told
    first->setScrollsToTop(false);
    EXPECT_TRUE(SimulatedDevice::shared().tapStatusBar());
    EXPECT_TRUE(SimulatedDevice::shared().tapStatusBar());
    EXPECT_EQ(catcher->taps, 2);
    EXPECT_EQ(second->contentOffset(), (Point{0, 667}));
}

// resetProcessState puts back screen size, system version, multitasking support and status bar
// frame. It also empties the opened-URL record and the background task list.
TEST_F(SimulatedDeviceTest, ProcessResetRestoresTheDefaults) {
    auto& device = SimulatedDevice::shared();
    device.setScreenSize({1, 1});
    device.setSystemVersion("9.0");
    device.recordOpenedUrl(url("http://x"));
    Application::shared().beginBackgroundTask(nullptr);
    resetProcessState();
    EXPECT_EQ(Screen::main().bounds(), Rect(0, 0, 375, 667));
    EXPECT_EQ(device.systemVersion(), "12.0");
    EXPECT_TRUE(device.isMultitaskingSupported());
    EXPECT_EQ(device.statusBarFrame(), Rect(0, 0, 375, 20));
    EXPECT_TRUE(device.openedUrls().empty());
    EXPECT_TRUE(Application::shared().backgroundTasks().empty());
}

// The callback posts terminate to the main run loop, so it runs only after launch completes.
// applicationMain then returns 0, and the log runs from didFinishLaunching to the terminate
// notification.
TEST_F(SimulatedDeviceTest, ApplicationMainRunsUntilTerminated) {
    EXPECT_EQ(applicationMain(0, nullptr, [this] {
                  RunLoop::main().post([] { SimulatedDevice::shared().terminate(); });
                  delegate = std::make_shared<RecordingDelegate>(events);
                  return delegate;
              }),
              0);
    EXPECT_EQ(events->front(), "didFinishLaunching");
    EXPECT_EQ(events->back(), "UIApplicationWillTerminateNotification");
}

}  // namespace
