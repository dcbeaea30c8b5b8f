#pragma once

#include <optional>
#include <string>

#include "platform/ui/Geometry.h"

// The app's options for running on screen (the rest are AppOptions).
struct RealPlatformOptions {
    std::optional<platform::Size> screen;  // --screen WxH (default: the simulated device's 375x667)
    std::optional<std::string> openUrl;    // --open-url URL: handed to the app as if another app opened it
};

// Before the application launches: sets the screen size and, when a display can be had and the
// real web engine is built in, makes both web view kinds real, runs the main run loop with GLib,
// routes the app's own URL schemes of the older web view to the URL loading, and shows the app in
// a window. A URL to open reaches the application delegate's open-URL path once launch has
// finished (as the platform delivers the URL an app was launched with). Returns whether
// the real engine is in use.
bool prepareRealPlatform(const RealPlatformOptions& options);
