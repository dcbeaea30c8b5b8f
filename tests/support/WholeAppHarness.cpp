/*
 * Runs the app's own start-up over the harness's bundle and container paths, with the app's
 * AppDelegate as delegate.
 */
#include "tests/support/WholeAppHarness.h"

#include "app/AppDelegate.h"
#include "app/AppMain.h"

void WholeAppHarness::prepare() {
    AppOptions options;
    options.bundlePath = bundlePath();
    options.home = containerPath();
    prepareApp(options);
}

std::shared_ptr<platform::ApplicationDelegate> WholeAppHarness::makeDelegate() { return std::make_shared<AppDelegate>(); }
