/*
 * Holds the process's single application object: its delegate, its key and visible windows, its
 * background tasks and its status-bar state, most of the last kept on the simulated device.
 * applicationMain launches it from inside the main run loop. launch reads the Info.plist switch,
 * makes the delegate and runs didFinishLaunching before the device becomes active. A URL given to
 * openURL must pass a scheme allow-list and the device's openable schemes, and may then go to the
 * desktop opener. A process reset swaps in a fresh object.
 */
#include "platform/ui/Application.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <thread>

#include "platform/core/Bundle.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Process.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Text.h"
#include "platform/ui/SimulatedDevice.h"
#include "platform/ui/Window.h"

extern char** environ;

namespace platform {
namespace {

// An absent scheme gives the empty string; the cast keeps tolower defined for bytes above 127.
std::string lowerScheme(const Url& url) {
    std::string scheme = url.scheme().value_or("");
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return scheme;
}

// Hands a URL to the desktop's opener as one argument of an argument vector (no shell), and reaps
// the child on a thread of its own.
void handToDesktop(const std::string& text) {
    std::string program = "xdg-open";
    // Mutable copies, since the argument vector needs char pointers.
    std::string argument = text;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return;
    // Waiting on a detached thread reaps the finished child without blocking the caller; a failed
    // spawn has no child to reap.
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
}

// A boolean of the main bundle's Info.plist: a boolean, a number (not 0) or a text read by the
// platform's text rule; the default when the key is missing or holds anything else.
bool infoBoolValue(std::string_view key, bool defaultValue) {
    const auto value = Bundle::main()->objectForInfoDictionaryKey(key);
    if (!value) return defaultValue;
    if (value->is_boolean()) return value->get<bool>();
    // For example, 0 reads as false, and 2 or 0.5 as true.
    if (value->is_number()) return value->get<double>() != 0;
    if (value->is_string()) return textBoolValue(value->get<std::string>());
    return defaultValue;
}

}  // namespace

Application& Application::shared() {
    static Application app = [] {
        registerProcessReset([] {
            auto& current = shared();
            // The old delegate and windows live in these locals until the lambda ends, so their
            // destructors run against the fresh object.
            auto delegate = std::move(current.delegate_);  // released after the reset, not during it
            auto windows = std::move(current.windows_);
            current = Application();
        });
        return Application();
    }();
    return app;
}

void Application::windowBecameKey(const std::shared_ptr<Window>& window) {
    // A window made key again keeps its place in the list; only the key pointer moves.
    if (std::find(windows_.begin(), windows_.end(), window) == windows_.end()) windows_.push_back(window);
    keyWindow_ = window;
}

void Application::windowWasHidden(const Window& window) {
    const auto it = std::find_if(windows_.begin(), windows_.end(), [&](const auto& w) { return w.get() == &window; });
    if (it == windows_.end()) return;
    const auto keep = *it;  // released after the list is consistent again
    windows_.erase(it);
    // With windows A, B and C and C key, hiding C makes B key; hiding B leaves C key.
    if (keyWindow_.lock() == keep) keyWindow_ = windows_.empty() ? nullptr : windows_.back();
    updateStatusBarAppearance();
}

bool Application::canOpenURL(const Url& url) const {
    return SimulatedDevice::shared().openableSchemes().count(lowerScheme(url)) > 0;
}

bool Application::openURL(const Url& url) {
    SimulatedDevice::shared().recordOpenedUrl(url);
    const std::string scheme = lowerScheme(url);
    // Checked before canOpenURL, so a scheme that a test adds to the device still gives false
    // here. The URL has been recorded either way.
    if (scheme != "http" && scheme != "https" && scheme != "mailto" && scheme != "tel") {
        log(format("Application: the system opens no URL of the scheme \"%@\"", scheme));
        return false;
    }
    const bool canOpen = canOpenURL(url);
    if (canOpen && desktopHandOff_) handToDesktop(url.absoluteString());
    return canOpen;
}

BackgroundTaskIdentifier Application::beginBackgroundTask(std::function<void()> expirationHandler) {
    // Ids start at 1, so none equals kInvalidBackgroundTask. The map keeps them in ascending
    // order, which is oldest first.
    const BackgroundTaskIdentifier id = nextTask_++;
    backgroundTasks_.emplace(id, std::move(expirationHandler));
    return id;
}

void Application::endBackgroundTask(BackgroundTaskIdentifier id) { backgroundTasks_.erase(id); }

std::vector<BackgroundTaskIdentifier> Application::backgroundTasks() const {
    std::vector<BackgroundTaskIdentifier> ids;
    for (const auto& [id, handler] : backgroundTasks_) ids.push_back(id);
    return ids;
}

bool Application::expireBackgroundTask(BackgroundTaskIdentifier id) {
    const auto it = backgroundTasks_.find(id);
    if (it == backgroundTasks_.end()) return false;
    const auto handler = it->second;  // a copy: the handler usually ends the task, erasing the entry
    // The task stays listed unless the handler ends it; an empty handler still counts as expired.
    if (handler) handler();
    return true;
}

Rect Application::statusBarFrame() const {
    const auto& device = SimulatedDevice::shared();
    return device.isStatusBarHidden() ? Rect{} : device.statusBarFrame();
}

bool Application::isStatusBarHidden() const { return SimulatedDevice::shared().isStatusBarHidden(); }

void Application::setStatusBarHidden(bool hidden) { SimulatedDevice::shared().setStatusBarHidden(hidden); }

int Application::statusBarOrientation() const { return SimulatedDevice::shared().interfaceOrientation(); }

void Application::updateStatusBarAppearance() {
    if (!vcBasedStatusBar_) return;
    const auto window = keyWindow();
    const auto top = window ? window->topViewController() : nullptr;
    if (!top) return;
    statusBarStyle_ = top->statusBarStyleAnswer();
    setStatusBarHidden(top->statusBarHiddenAnswer());
}

bool Application::launch(const DelegateFactory& makeDelegate, const Json& launchOptions) {
    // The switch is read before the delegate exists, so didFinishLaunching can still override it
    // through the setter.
    vcBasedStatusBar_ = infoBoolValue("UIViewControllerBasedStatusBarAppearance", true);
    delegate_ = makeDelegate ? makeDelegate() : nullptr;
    state_ = ApplicationState::Inactive;
    // A local copy keeps the delegate alive if didFinishLaunching replaces it with setDelegate.
    const auto delegate = delegate_;
    const bool result = delegate ? delegate->didFinishLaunching(*this, launchOptions) : true;
    NotificationCenter::defaultCenter().post(UIApplicationDidFinishLaunchingNotification);
    SimulatedDevice::shared().becomeActive();
    return result;
}

int applicationMain(int /*argc*/, char** /*argv*/, Application::DelegateFactory makeDelegate) {
    auto& loop = RunLoop::main();
    loop.bindToCurrentThread();
    auto& app = Application::shared();
    app.setRunningMainLoop(true);
    // Launch from inside the loop, so that a quit during launch ends it.
    loop.post([&app, makeDelegate = std::move(makeDelegate)] { app.launch(makeDelegate); });
    loop.run();
    app.setRunningMainLoop(false);
    return 0;
}

}  // namespace platform
