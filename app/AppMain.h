#pragma once

#include <optional>
#include <string>

#include "app/RealPlatform.h"

// Options of the app executable.
struct AppOptions {
    std::string bundlePath;             // --bundle DIR (default: the template bundle)
    std::optional<std::string> home;    // --home DIR (default: the container under $XDG_DATA_HOME)
    std::optional<double> exitAfter;    // --exit-after SECONDS
    std::optional<std::string> adNetwork;  // --ad-network FILE: the simulated ad network's scenario
    RealPlatformOptions onScreen;       // --screen WxH and --open-url URL
};

// Parses the command line, every option of the app; nullopt (after a message on stderr) when an
// option is unknown or its value is missing or wrong.
std::optional<AppOptions> parseAppOptions(int argc, char** argv, const std::string& defaultBundle);

// Why the app cannot start with these options, as a message for the user, or nullopt: the bundle
// folder or its www/ folder is missing, or its identifier cannot name a folder. Checked before
// anything is created.
std::optional<std::string> startupProblem(const AppOptions& options);

// Installs the bundle and the container and registers the built-in classes: everything that must
// hold before the application launches.
void prepareApp(const AppOptions& options);
