#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/web/SimulatedPage.h"
#include "shell/BRSPlugin.h"
#include "shell/internal/BRSViewController.h"
#include "tests/support/AppHarness.h"
#include "tests/support/BridgePage.h"

// The fixture of tests that drive the shell and its plugins from the page: the app harness, and
// the bridge page behind the main web view once launched. Configure `app` (and holdLoads()) before
// launch().
struct BridgedApp {
    AppHarness app;
    BridgePage bridge;
    std::shared_ptr<platform::SimulatedPage> page;  // the main web view's page (set by launch())

    // The start page and every later load of the main web view wait for the test to play their
    // events (play()). Before launch().
    BridgedApp& holdLoads() {
        holdsLoads_ = true;
        return *this;
    }
    // Launches the app, puts the bridge page behind its web view and, when `run`, runs the run
    // loop until it is idle (the start page loaded, unless held, and the plugins started).
    BridgedApp& launch(bool run = true);
    void runUntilIdle() { app.runUntilIdle(); }
    // Plays load events on the page (see holdLoads()) and runs the run loop until it is idle.
    void play(std::vector<platform::SimulatedPage::LoadEvent> events);
    std::shared_ptr<BRSViewController> vc() const { return app.viewController(); }
    // The instance of the plugin class the app made (nullptr when it made none, or of another type).
    template <typename T>
    std::shared_ptr<T> plugin(const std::string& className) const {
        return std::dynamic_pointer_cast<T>(pluginObject(className));
    }

private:
    std::shared_ptr<BRSPlugin> pluginObject(const std::string& className) const;

    bool holdsLoads_ = false;
};
