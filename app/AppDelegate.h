#pragma once

#include "shell/BRSAppDelegate.h"

// The application's delegate: launches with its own MainViewController.
class AppDelegate : public BRSAppDelegate {
public:
    bool didFinishLaunching(platform::Application& app, const platform::Json& launchOptions) override;
};
