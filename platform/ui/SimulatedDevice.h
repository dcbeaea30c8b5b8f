#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/core/Json.h"
#include "platform/core/Url.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/SystemSound.h"

namespace platform {

// The device the app runs on, as tests control it: its facts, the events it sends the app, and
// records of what the app asked of the system. One per process, reset by resetProcessState().
// Main thread only.
class SimulatedDevice {
public:
    static SimulatedDevice& shared();

    // Facts.
    Size screenSize() const { return screenSize_; }
    void setScreenSize(Size size) { screenSize_ = size; }
    double screenScale() const { return screenScale_; }
    void setScreenScale(double scale) { screenScale_ = scale; }
    Rect statusBarFrame() const { return statusBarFrame_; }
    void setStatusBarFrame(Rect frame);  // posts the status-bar-frame notification on change
    bool isStatusBarHidden() const { return statusBarHidden_; }
    void setStatusBarHidden(bool hidden);  // posts the status-bar-hidden notification on change
    // What the screen's rounded corners, sensor housing and home indicator take from each edge.
    EdgeInsets safeAreaInsets() const { return safeAreaInsets_; }
    void setSafeAreaInsets(EdgeInsets insets) { safeAreaInsets_ = insets; }
    int interfaceOrientation() const { return orientation_; }
    const std::string& systemVersion() const { return systemVersion_; }
    void setSystemVersion(std::string version) { systemVersion_ = std::move(version); }
    const std::string& model() const { return model_; }
    void setModel(std::string model) { model_ = std::move(model); }
    const std::string& localeIdentifier() const { return locale_; }
    void setLocaleIdentifier(std::string locale);  // posts NSCurrentLocaleDidChangeNotification on change
    bool isMultitaskingSupported() const { return multitasking_; }
    void setMultitaskingSupported(bool on) { multitasking_ = on; }
    bool isAdvertisingTrackingEnabled() const { return trackingEnabled_; }
    void setAdvertisingTrackingEnabled(bool on) { trackingEnabled_ = on; }
    const std::string& advertisingIdentifier() const { return advertisingId_; }
    void setAdvertisingIdentifier(std::string id) { advertisingId_ = std::move(id); }
    // URL schemes the system can open (lower case).
    const std::set<std::string>& openableSchemes() const { return openableSchemes_; }
    void setOpenableSchemes(std::set<std::string> schemes) { openableSchemes_ = std::move(schemes); }

    // Life-cycle events, in the platform's order: for each step the delegate's method runs first,
    // then the notification is posted. Steps that do not apply to the current state are skipped,
    // and the steps in between are taken (entering the background from active resigns first;
    // becoming active from the background enters the foreground first).
    void resignActive();
    void enterBackground();
    void enterForeground();
    void becomeActive();
    void terminate();  // also quits the main run loop when applicationMain runs it
    // The delegate's didReceiveMemoryWarning, the notification, then didReceiveMemoryWarning of
    // every view controller in the windows' presentation stacks.
    void memoryWarning();
    // Another app asks this one to open a URL: the delegate's openURL with the options (source
    // application and annotation, each only when given). Returns the delegate's answer (false without one).
    bool openURLFromOtherApp(const Url& url, std::optional<std::string> sourceApplication = std::nullopt,
                             std::optional<Json> annotation = std::nullopt);
    // The device turns: screen, status-bar width and windows take the size; view controllers receive
    // viewWillTransitionToSize and a layout pass.
    void rotate(Size size, int orientation = InterfaceOrientationUnknown);
    // A tap on the status bar: reaches the one scroll view of the key window that scrolls to top
    // (none when there are several, as on the platform). Returns whether a scroll view received it.
    bool tapStatusBar();
    // Runs the expiration handler of each running background task (oldest first).
    void expireBackgroundTasks();

    // Records.
    const std::vector<Url>& openedUrls() const { return openedUrls_; }  // opened in the system by the app
    const std::vector<SystemSoundId>& playedSounds() const { return playedSounds_; }
    void recordOpenedUrl(const Url& url) { openedUrls_.push_back(url); }
    void recordPlayedSound(SystemSoundId id) { playedSounds_.push_back(id); }

private:
    SimulatedDevice() = default;

    Size screenSize_{375, 667};
    double screenScale_ = 2;
    Rect statusBarFrame_{0, 0, 375, 20};
    bool statusBarHidden_ = false;
    EdgeInsets safeAreaInsets_;
    int orientation_ = InterfaceOrientationPortrait;
    std::string systemVersion_ = "12.0";
    std::string model_ = "SimulatedPhone";
    std::string locale_ = "en_US";
    bool multitasking_ = true;
    bool trackingEnabled_ = true;
    std::string advertisingId_ = "6F1A2B3C-4D5E-4F60-8A7B-9C0D1E2F3A4B";
    std::set<std::string> openableSchemes_{"http", "https", "mailto", "tel"};
    std::vector<Url> openedUrls_;
    std::vector<SystemSoundId> playedSounds_;
};

}  // namespace platform
