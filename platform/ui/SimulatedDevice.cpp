/*
 * Drives the simulated device for tests: its setters store a fact and post a notification only on
 * a real change, and its life-cycle methods move Application::shared() between active, inactive
 * and background through step(), which calls the delegate first and posts second. enterBackground
 * and becomeActive first call resignActive and enterForeground, then check the state again, so the
 * steps in between happen and nothing runs when the app could not reach Inactive. rotate,
 * memoryWarning and tapStatusBar walk the application's windows, their root view controllers or
 * their view trees. The device is one static instance, replaced by a default-constructed one on
 * process reset.
 */
#include "platform/ui/SimulatedDevice.h"

#include <functional>

#include "platform/core/NotificationCenter.h"
#include "platform/core/Process.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace platform {
namespace {

void post(const std::string& name) { NotificationCenter::defaultCenter().post(name); }

// One life-cycle step: the delegate's method first, then the notification.
void step(void (ApplicationDelegate::*method)(Application&), const std::string& notification) {
    auto& app = Application::shared();
    // The delegate is optional; without one only the notification goes out.
    if (auto delegate = app.delegate()) ((*delegate).*method)(app);
    post(notification);
}

void collectScrollViews(const std::shared_ptr<View>& view, std::vector<std::shared_ptr<ScrollView>>& found) {
    // A hidden view hides its whole subtree, so no scroll view under it becomes a candidate.
    if (view->isHidden()) return;
    if (auto scrollView = std::dynamic_pointer_cast<ScrollView>(view); scrollView && scrollView->scrollsToTop()) {
        found.push_back(scrollView);
    }
    // Depth first, in subview order; tapStatusBar only needs the count and the single match.
    for (const auto& subview : view->subviews()) collectScrollViews(subview, found);
}

}  // namespace

SimulatedDevice& SimulatedDevice::shared() {
    static SimulatedDevice device = [] {
        // Registered once, on first use; the reset assigns a fresh default device, so facts and
        // records return to their initial values.
        registerProcessReset([] { shared() = SimulatedDevice(); });
        return SimulatedDevice();
    }();
    return device;
}

void SimulatedDevice::setStatusBarFrame(Rect frame) {
    // An equal frame posts nothing; rotate relies on this when the width does not change.
    if (frame == statusBarFrame_) return;
    statusBarFrame_ = frame;
    post(UIApplicationDidChangeStatusBarFrameNotification);
}

void SimulatedDevice::setStatusBarHidden(bool hidden) {
    if (hidden == statusBarHidden_) return;
    statusBarHidden_ = hidden;
    // Unlike the other setters, this passes the new value along with the post.
    NotificationCenter::defaultCenter().post(ApplicationStatusBarHiddenDidChangeNotification, nullptr, hidden);
}

void SimulatedDevice::setLocaleIdentifier(std::string locale) {
    if (locale == locale_) return;
    locale_ = std::move(locale);
    post(NSCurrentLocaleDidChangeNotification);
}

// The application's state while each delegate method runs is the platform's: still active during
// will-resign-active, background during did-enter-background and will-enter-foreground, active
// during did-become-active.
void SimulatedDevice::resignActive() {
    auto& app = Application::shared();
    // Only an active app resigns, so a second call does nothing.
    if (app.applicationState() != ApplicationState::Active) return;
    step(&ApplicationDelegate::willResignActive, UIApplicationWillResignActiveNotification);
    // The state changes after the delegate and the notification, so both still see Active.
    app.setApplicationState(ApplicationState::Inactive);
}

void SimulatedDevice::enterBackground() {
    auto& app = Application::shared();
    resignActive();
    // When the app was already in the background, resignActive did nothing and this check stops a
    // second did-enter-background.
    if (app.applicationState() != ApplicationState::Inactive) return;
    // Set before the step, so the delegate already sees Background.
    app.setApplicationState(ApplicationState::Background);
    step(&ApplicationDelegate::didEnterBackground, UIApplicationDidEnterBackgroundNotification);
}

void SimulatedDevice::enterForeground() {
    auto& app = Application::shared();
    if (app.applicationState() != ApplicationState::Background) return;
    step(&ApplicationDelegate::willEnterForeground, UIApplicationWillEnterForegroundNotification);
    app.setApplicationState(ApplicationState::Inactive);
}

void SimulatedDevice::becomeActive() {
    auto& app = Application::shared();
    enterForeground();
    // From Background, enterForeground has left the app Inactive; from Active the state is
    // unchanged and this returns.
    if (app.applicationState() != ApplicationState::Inactive) return;
    app.setApplicationState(ApplicationState::Active);
    step(&ApplicationDelegate::didBecomeActive, UIApplicationDidBecomeActiveNotification);
}

void SimulatedDevice::terminate() {
    // Runs in any state; the run loop is quit only while the main loop runs.
    step(&ApplicationDelegate::willTerminate, UIApplicationWillTerminateNotification);
    if (Application::shared().isRunningMainLoop()) RunLoop::main().quit();
}

void SimulatedDevice::memoryWarning() {
    step(&ApplicationDelegate::didReceiveMemoryWarning, UIApplicationDidReceiveMemoryWarningNotification);
    // Only each window's root view controller is told here; the rest of the delivery is left to
    // deliverMemoryWarning.
    for (const auto& window : Application::shared().windows()) {
        if (auto root = window->rootViewController()) root->deliverMemoryWarning();
    }
}

bool SimulatedDevice::openURLFromOtherApp(const Url& url, std::optional<std::string> sourceApplication,
                                          std::optional<Json> annotation) {
    auto& app = Application::shared();
    auto delegate = app.delegate();
    if (!delegate) return false;
    // Each key is set only when given; with neither, the delegate gets an empty object.
    Json options = Json::object();
    if (sourceApplication) options[UIApplicationOpenURLOptionsSourceApplicationKey] = *sourceApplication;
    if (annotation) options[UIApplicationOpenURLOptionsAnnotationKey] = std::move(*annotation);
    return delegate->openURL(app, url, options);
}

void SimulatedDevice::rotate(Size size, int orientation) {
    // With no orientation given, it is inferred from the size: the current one is kept when both
    // are landscape or both are not, otherwise LandscapeRight or Portrait. From Portrait, a
    // 667×375 size gives LandscapeRight; a square size counts as not landscape.
    if (orientation == InterfaceOrientationUnknown) {
        const bool landscape = size.width > size.height;
        const bool wasLandscape =
            orientation_ == InterfaceOrientationLandscapeLeft || orientation_ == InterfaceOrientationLandscapeRight;
        orientation = landscape == wasLandscape ? orientation_
                      : landscape               ? int(InterfaceOrientationLandscapeRight)
                                                : int(InterfaceOrientationPortrait);
    }
    orientation_ = orientation;
    screenSize_ = size;

    const TransitionCoordinator coordinator{true, 0.3};
    // One copy serves both loops, so the controllers told of the transition are the windows then
    // resized.
    const auto windows = Application::shared().windows();
    for (const auto& window : windows) {
        // Controllers hear of the new size before any window frame changes.
        if (auto root = window->rootViewController()) root->transitionToSize(size, &coordinator);
    }
    // A zero-height bar is left alone; otherwise its width follows the screen and its origin and
    // height stay.
    if (statusBarFrame_.height() > 0) setStatusBarFrame(Rect{statusBarFrame_.origin, Size{size.width, statusBarFrame_.height()}});
    // Windows follow the screen; their root and presented views follow the windows (flexible size).
    for (const auto& window : windows) {
        // setFrame resizes autoresizing subviews and marks layout; layoutIfNeeded then lays the
        // tree out at once instead of on a later run-loop turn.
        window->setFrame(Rect{Point{}, size});
        window->layoutIfNeeded();
    }
}

bool SimulatedDevice::tapStatusBar() {
    const auto window = Application::shared().keyWindow();
    if (!window) return false;
    std::vector<std::shared_ptr<ScrollView>> candidates;
    collectScrollViews(window, candidates);
    // None or several candidates means nothing scrolls.
    if (candidates.size() != 1) return false;
    // True means the tap reached a scroll view, even when its delegate declines to scroll.
    candidates.front()->scrollToTop();
    return true;
}

void SimulatedDevice::expireBackgroundTasks() {
    auto& app = Application::shared();
    // Each id is expired in the order backgroundTasks() lists them.
    for (const auto id : app.backgroundTasks()) app.expireBackgroundTask(id);
}

}  // namespace platform
