/*
 * Creates and initializes a MainViewController and installs it before the base launch runs, so
 * that launch uses it.
 */
#include "app/AppDelegate.h"

#include "app/MainViewController.h"

bool AppDelegate::didFinishLaunching(platform::Application& app, const platform::Json& launchOptions) {
    auto controller = std::make_shared<MainViewController>();
    controller->init();
    setViewController(controller);
    return BRSAppDelegate::didFinishLaunching(app, launchOptions);
}
