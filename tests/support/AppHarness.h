#pragma once

#include <functional>
#include <map>
#include <vector>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Clock.h"
#include "platform/core/Json.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/SimulatedDevice.h"
#include "shell/BRSAppDelegate.h"
#include "shell/BRSClassRegistry.h"
#include "tests/support/platform/TempFolder.h"

class BRSViewController;
namespace platform {
class ApplicationDelegate;
}

// Launches the shell on the simulated platform from a few lines: writes a bundle (config.xml,
// Info.plist, www files) and a container into a fresh temporary folder, launches through the
// shell's own path (BRSAppDelegate -> window -> BRSViewController) and hands the test the run loop,
// the captured log and the simulated device. Everything is reset when the harness goes away.
// Only the shell's classes are registered: a test names the plugins and engines of the tree it runs
// with registerClass() (and links them); WholeAppHarness launches the app with all of its own.
class AppHarness {
public:
    AppHarness();
    virtual ~AppHarness();
    AppHarness(const AppHarness&) = delete;
    AppHarness& operator=(const AppHarness&) = delete;

    // --- the bundle, before launch()
    // config.xml: the text between <widget> and </widget> ("" gives an empty <widget/>).
    AppHarness& config(const std::string& widgetBody);
    AppHarness& configText(const std::string& wholeFile);  // config.xml exactly as given
    AppHarness& noConfig();
    AppHarness& preference(const std::string& name, const std::string& value);
    // A feature mapping a service to a class; onload marks it to start with the app.
    AppHarness& feature(const std::string& service, const std::string& className, bool onload = false);
    AppHarness& info(const std::string& key, platform::Json value);  // an Info.plist entry
    AppHarness& www(const std::string& relativePath, const std::string& content);
    AppHarness& removeWww(const std::string& relativePath);

    // Runs after the built-in classes are registered and before the app launches (test classes).
    AppHarness& beforeLaunch(std::function<void()> step);
    // Registers a class of the tree under its configuration name before launch.
    template <typename T>
    AppHarness& registerClass(const std::string& name) {
        return beforeLaunch([name] { BRSClassRegistry::registerClass<T>(name); });
    }

    // Writes the bundle, installs bundle and container, registers the built-in classes (and the
    // test classes) and launches. The run loop is not run.
    AppHarness& launch();

    // --- after launch()
    platform::RunLoop& loop() { return platform::RunLoop::main(); }
    void runUntilIdle() { loop().runUntilIdle(); }
    platform::ManualClock& clock() { return *clock_; }
    platform::LogCapture& log() { return log_; }
    platform::SimulatedDevice& device();
    std::shared_ptr<BRSAppDelegate> appDelegate() const;
    std::shared_ptr<BRSViewController> viewController() const;

    const std::string& root() const { return root_; }
    std::string bundlePath() const { return root_ + "/bundle"; }
    std::string containerPath() const { return root_ + "/container"; }
    // The file URL of a file of the bundle's www/ folder, as the app names it.
    std::string wwwUrl(const std::string& relativePath) const;

protected:
    // Installs the bundle and the container and registers the built-in classes (the shell's).
    virtual void prepare();
    // The application delegate the app launches with.
    virtual std::shared_ptr<platform::ApplicationDelegate> makeDelegate();

private:
    void writeBundle();

    std::string root_;
    std::shared_ptr<platform::ManualClock> clock_;
    platform::LogCapture log_;
    std::optional<std::string> configBody_ = std::string();
    std::optional<std::string> configText_;
    std::string features_;
    std::string preferences_;
    platform::Json info_;
    std::map<std::string, std::optional<std::string>> www_;
    std::vector<std::function<void()>> beforeLaunch_;
    bool launched_ = false;
};

void writeFile(const std::string& path, const std::string& content);
