/*
 * Starts the app executable: it parses options, checks the bundle, installs the app, applies an
 * optional ad network scenario, prepares the on-screen platform and hands control to the
 * application's main loop. Bad options or a bad scenario file end it with status 2, a startup
 * problem with status 1.
 */
#include <chrono>
#include <cstdio>

#include "app/AdNetworkScenario.h"
#include "app/AppDelegate.h"
#include "app/AppMain.h"
#include "app/RealPlatform.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Text.h"
#include "platform/ui/Application.h"
#include "platform/ui/SimulatedDevice.h"

int main(int argc, char** argv) {
    auto options = parseAppOptions(argc, argv, BRS_TEMPLATE_BUNDLE);
    if (!options) return 2;
    if (auto problem = startupProblem(*options)) {
        // Control characters in the message are escaped before it is printed.
        std::fprintf(stderr, "brisel: %s\n", platform::escapeControlCharacters(*problem).c_str());
        return 1;
    }
    prepareApp(*options);
    // The scenario is applied after prepareApp and before the display starts, so a bad file stops
    // the app before any window appears.
    if (options->adNetwork) {
        if (auto wrong = applyAdNetworkScenarioFile(*options->adNetwork)) {
            std::fprintf(stderr, "brisel: --ad-network %s: %s\n",
                         platform::escapeControlCharacters(*options->adNetwork).c_str(),
                         platform::escapeControlCharacters(*wrong).c_str());
            return 2;
        }
    }
    // The result is ignored: without the real engine the app still runs, with simulated web views.
    prepareRealPlatform(options->onScreen);
    // Outside tests, URLs the app opens in the system go to the desktop.
    platform::Application::shared().setDesktopHandOffEnabled(true);
    if (options->exitAfter) {
        // The app ends as the platform ends an app: delegates and plugins see it terminate.
        platform::dispatchAfter(std::chrono::duration_cast<platform::Duration>(std::chrono::duration<double>(*options->exitAfter)),
                                [] { platform::SimulatedDevice::shared().terminate(); });
    }
    return platform::applicationMain(argc, argv, [] { return std::make_shared<AppDelegate>(); });
}
