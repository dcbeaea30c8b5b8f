/*
 * Brings up GTK and puts the WebKitGTK engine behind the platform's web views. The display is
 * opened once; then the main run loop is driven from GLib, the backend factory is set, and so are
 * the cookie deleter and the file-roots change handler.
 */
#include "platform/web-gtk/WebKitGtk.h"

#include <cstdlib>

#include <gtk/gtk.h>

#include "platform/core/Process.h"
#include "platform/core/RunLoop.h"
#include "platform/web-gtk/GlibRunLoopPump.h"
#include "platform/web-gtk/WebKitGtkBackend.h"
#include "platform/web-gtk/WebKitGtkContext.h"
#include "platform/web/WebCookies.h"
#include "platform/web/WebFileRoots.h"

namespace platform {

bool openGtkDisplay() {
    // A function-local static: only the first call does the check, and every later call returns
    // its answer.
    static const bool opened = [] {
        const char* display = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        // With neither variable set to a non-empty value, GTK is never initialised.
        if ((!display || !*display) && (!wayland || !*wayland)) return false;
        return gtk_init_check(nullptr, nullptr) == TRUE;
    }();
    return opened;
}

bool installWebKitGtkBackend() {
    if (!openGtkDisplay()) return false;
    // Script messages and evaluation results carry texts of many megabytes (files as Base64).
    keepLargeBuffersForReuse();
    // Static, so one pump lives for the whole process and installing again reuses it.
    static const auto pump = std::make_shared<GlibRunLoopPump>();
    RunLoop::main().setPump(pump);
    WebViewBackend::setFactory([](WebViewKind kind, const WebViewConfiguration* configuration) {
        return WebKitGtkBackend::create(kind, configuration);
    });
    WebCookies::setDeleter(&WebKitGtkContext::deleteCookies);
    WebFileRoots::setChangeHandler(&WebKitGtkContext::sendFileRoots);
    return true;
}

}  // namespace platform
