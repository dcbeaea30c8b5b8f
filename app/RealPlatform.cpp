#include "app/RealPlatform.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Url.h"
#include "platform/ui/Application.h"
#include "platform/ui/SimulatedDevice.h"

#ifdef BRS_HAVE_WEBKIT_GTK
#include "platform/web-gtk/GtkDisplay.h"
#include "platform/web-gtk/WebKitGtk.h"
#include "platform/web-gtk/WebKitGtkContext.h"
#endif

namespace {

// "WxH" with two positive whole numbers.
std::optional<platform::Size> parseScreen(const char* text) {
    char* end = nullptr;
    const long width = std::strtol(text, &end, 10);
    if (end == text || *end != 'x') return std::nullopt;
    const char* heightText = end + 1;
    const long height = std::strtol(heightText, &end, 10);
    if (end == heightText || *end != '\0' || width <= 0 || height <= 0 || width > 10000 || height > 10000)
        return std::nullopt;
    return platform::Size{static_cast<double>(width), static_cast<double>(height)};
}

}  // namespace

std::optional<RealPlatformOptions> takeRealPlatformOptions(int& argc, char** argv) {
    RealPlatformOptions options;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const bool screen = std::strcmp(argv[i], "--screen") == 0;
        const bool openUrl = std::strcmp(argv[i], "--open-url") == 0;
        if (!screen && !openUrl) {
            argv[kept++] = argv[i];
            continue;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "brisel: %s takes a value\n", argv[i]);
            return std::nullopt;
        }
        const char* value = argv[++i];
        if (screen) {
            options.screen = parseScreen(value);
            if (!options.screen) {
                std::fprintf(stderr, "brisel: --screen takes WIDTHxHEIGHT, for example 375x667\n");
                return std::nullopt;
            }
        } else {
            if (!platform::Url::parse(value)) {
                std::fprintf(stderr, "brisel: --open-url takes a URL\n");
                return std::nullopt;
            }
            options.openUrl = value;
        }
    }
    argv[kept] = nullptr;
    argc = kept;
    return options;
}

bool prepareRealPlatform(const RealPlatformOptions& options) {
    auto& device = platform::SimulatedDevice::shared();
    if (options.screen) {
        device.setScreenSize(*options.screen);
        auto bar = device.statusBarFrame();
        bar.size.width = options.screen->width;
        device.setStatusBarFrame(bar);
    }
    if (options.openUrl) {
        // As the platform delivers the URL an app was launched with: through the application
        // delegate's open-URL path, once launch has finished (the delegate exists only then).
        auto& center = platform::NotificationCenter::defaultCenter();
        auto token = std::make_shared<platform::NotificationCenter::Token>();
        *token = center.addObserver(platform::UIApplicationDidFinishLaunchingNotification, nullptr,
                                    [token, url = *platform::Url::parse(*options.openUrl)](const platform::Notification&) {
                                        platform::NotificationCenter::defaultCenter().removeObserver(*token);
                                        platform::SimulatedDevice::shared().openURLFromOtherApp(url);
                                    });
    }
#ifdef BRS_HAVE_WEBKIT_GTK
    if (platform::installWebKitGtkBackend()) {
        // The app's own schemes that its older web view loads through the URL loading.
        platform::WebKitGtkContext::routeSchemeToUrlLoading("brsfile");
        platform::WebKitGtkContext::routeSchemeToUrlLoading("assets-library");
        platform::GtkDisplay::start();
        return true;
    }
    std::fprintf(stderr, "brisel: no display; the web views are simulated and show nothing\n");
#else
    std::fprintf(stderr, "brisel: built without the web engine; the web views are simulated and show nothing\n");
#endif
    return false;
}
