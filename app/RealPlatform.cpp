#include "app/RealPlatform.h"

#include <cstdio>

#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Url.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/Application.h"
#include "platform/ui/SimulatedDevice.h"

#ifdef BRS_HAVE_WEBKIT_GTK
#include "platform/web-gtk/GtkDisplay.h"
#include "platform/web-gtk/WebKitGtk.h"
#include "platform/web-gtk/WebKitGtkContext.h"
#endif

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
        platform::WebKitGtkContext::routeSchemeToUrlLoading(std::string(platform::kPhotoLibraryScheme));
        platform::GtkDisplay::start();
        return true;
    }
    std::fprintf(stderr, "brisel: no display; the web views are simulated and show nothing\n");
#else
    std::fprintf(stderr, "brisel: built without the web engine; the web views are simulated and show nothing\n");
#endif
    return false;
}
