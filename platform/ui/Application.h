#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Json.h"
#include "platform/core/Url.h"
#include "platform/ui/Geometry.h"

namespace platform {

class Application;
class Window;

// Life-cycle notification names (posted on the default notification centre, object: none).
inline const std::string UIApplicationDidFinishLaunchingNotification = "UIApplicationDidFinishLaunchingNotification";
inline const std::string UIApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
inline const std::string UIApplicationDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
inline const std::string UIApplicationWillEnterForegroundNotification = "UIApplicationWillEnterForegroundNotification";
inline const std::string UIApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
inline const std::string UIApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";
inline const std::string UIApplicationDidReceiveMemoryWarningNotification =
    "UIApplicationDidReceiveMemoryWarningNotification";
// The status bar's frame changed (object: none).
inline const std::string UIApplicationDidChangeStatusBarFrameNotification =
    "UIApplicationDidChangeStatusBarFrameNotification";
// The application's status-bar-hidden property changed (object: none; userInfo: the new value, a bool).
inline const std::string ApplicationStatusBarHiddenDidChangeNotification =
    "ApplicationStatusBarHiddenDidChangeNotification";
// The user's locale changed (object: none).
inline const std::string NSCurrentLocaleDidChangeNotification = "NSCurrentLocaleDidChangeNotification";

// Keys of the options of a URL opened by another app (a JSON object).
inline const std::string UIApplicationOpenURLOptionsSourceApplicationKey = "UIApplicationOpenURLOptionsSourceApplicationKey";
inline const std::string UIApplicationOpenURLOptionsAnnotationKey = "UIApplicationOpenURLOptionsAnnotationKey";

enum class ApplicationState { Active, Inactive, Background };

// The host of the platform's application store on the web: links to it belong to the store.
inline constexpr const char* kAppStoreWebHost = "apps.brisel-store.example";

using BackgroundTaskIdentifier = std::uint64_t;
inline constexpr BackgroundTaskIdentifier kInvalidBackgroundTask = 0;

// The application's delegate. Every method has a default that does nothing (or answers the
// platform's default).
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;

    virtual bool didFinishLaunching(Application& /*app*/, const Json& /*launchOptions*/) { return true; }
    virtual bool openURL(Application& /*app*/, const Url& /*url*/, const Json& /*options*/) { return false; }
    // nullopt: not answered (the platform then uses the Info.plist's orientations).
    virtual std::optional<unsigned> supportedInterfaceOrientationsForWindow(Application& /*app*/,
                                                                            Window* /*window*/) {
        return std::nullopt;
    }
    virtual void didReceiveMemoryWarning(Application& /*app*/) {}
    virtual void willResignActive(Application& /*app*/) {}
    virtual void didEnterBackground(Application& /*app*/) {}
    virtual void willEnterForeground(Application& /*app*/) {}
    virtual void didBecomeActive(Application& /*app*/) {}
    virtual void willTerminate(Application& /*app*/) {}
};

// The one application object. Main thread only. Life-cycle changes come from the simulated device.
class Application {
public:
    using DelegateFactory = std::function<std::shared_ptr<ApplicationDelegate>()>;

    static Application& shared();

    // The application holds the delegate made at launch strongly; setDelegate holds it strongly too.
    std::shared_ptr<ApplicationDelegate> delegate() const { return delegate_; }
    void setDelegate(std::shared_ptr<ApplicationDelegate> delegate) { delegate_ = std::move(delegate); }

    ApplicationState applicationState() const { return state_; }

    // Windows that have been made key and visible and not hidden since, in that order; the
    // application keeps them. The key window is the last made key; when it is hidden, the last
    // of the others becomes key.
    std::shared_ptr<Window> keyWindow() const { return keyWindow_.lock(); }
    std::vector<std::shared_ptr<Window>> windows() const { return windows_; }

    // Opening URLs in the system. Every URL is recorded on the simulated device. canOpenURL holds for
    // the schemes the device can open (http, https, mailto and tel unless a test changes them).
    // openURL opens only http, https, mailto and tel URLs (any case) and returns canOpenURL for
    // them; any other URL (file, data, javascript, the app store's, custom schemes) is refused
    // with one log line and gives false. With the desktop hand-off enabled, the URLs it opens go
    // to xdg-open (as one argument of an argument vector, never through a shell).
    bool openURL(const Url& url);
    bool canOpenURL(const Url& url) const;
    void setDesktopHandOffEnabled(bool enabled) { desktopHandOff_ = enabled; }
    bool isDesktopHandOffEnabled() const { return desktopHandOff_; }

    // Background tasks. The expiration handler runs when the device expires the task (it should
    // end the task). Ending an unknown or invalid id does nothing.
    BackgroundTaskIdentifier beginBackgroundTask(std::function<void()> expirationHandler);
    void endBackgroundTask(BackgroundTaskIdentifier id);
    std::vector<BackgroundTaskIdentifier> backgroundTasks() const;  // running ones, oldest first

    // The status bar. Its frame is the device's, or the zero rectangle while the bar is hidden.
    Rect statusBarFrame() const;
    bool isStatusBarHidden() const;
    void setStatusBarHidden(bool hidden);  // posts ApplicationStatusBarHiddenDidChangeNotification on change
    int statusBarStyle() const { return statusBarStyle_; }
    void setStatusBarStyle(int style) { statusBarStyle_ = style; }
    int statusBarOrientation() const;
    // Whether view controllers decide the status bar (Info.plist "UIViewControllerBasedStatusBarAppearance",
    // on unless it says NO; read by launch()); applied by setNeedsStatusBarAppearanceUpdate.
    bool viewControllerBasedStatusBarAppearance() const { return vcBasedStatusBar_; }
    void setViewControllerBasedStatusBarAppearance(bool on) { vcBasedStatusBar_ = on; }
    // Applies the status-bar answers of the key window's top view controller (view-controller-based mode only).
    void updateStatusBarAppearance();

    // Platform machinery (the window and the simulated device call these).
    void windowBecameKey(const std::shared_ptr<Window>& window);
    void windowWasHidden(const Window& window);
    void setApplicationState(ApplicationState state) { state_ = state; }
    bool expireBackgroundTask(BackgroundTaskIdentifier id);  // runs its handler; false when unknown
    // Launch: reads the status-bar appearance switch of the main bundle, makes the delegate, runs didFinishLaunching (with the options), posts did-finish-launching
    // and becomes active. Returns what didFinishLaunching returned.
    bool launch(const DelegateFactory& makeDelegate, const Json& launchOptions = Json::object());
    bool isRunningMainLoop() const { return runningMainLoop_; }
    void setRunningMainLoop(bool running) { runningMainLoop_ = running; }

private:
    Application() = default;

    std::shared_ptr<ApplicationDelegate> delegate_;
    ApplicationState state_ = ApplicationState::Inactive;
    std::vector<std::shared_ptr<Window>> windows_;
    std::weak_ptr<Window> keyWindow_;
    bool desktopHandOff_ = false;
    std::map<BackgroundTaskIdentifier, std::function<void()>> backgroundTasks_;
    BackgroundTaskIdentifier nextTask_ = 1;
    int statusBarStyle_ = 0;
    bool vcBasedStatusBar_ = true;
    bool runningMainLoop_ = false;
};

// The process entry: makes the delegate, launches (did-finish-launching, then active) and runs the
// main run loop until it is quit (the device's terminate() quits it). Returns 0.
int applicationMain(int argc, char** argv, Application::DelegateFactory makeDelegate);

}  // namespace platform
