#include "platform/web-gtk/GlibRunLoopPump.h"

#include <chrono>

#include <glib.h>

namespace platform {

void GlibRunLoopPump::wait(std::optional<Duration> timeout) {
    if (woken_.exchange(false)) return;
    GMainContext* context = g_main_context_default();
    bool timedOut = false;
    GSource* timer = nullptr;
    if (timeout) {
        // Rounded up, so the run loop never wakes just before its deadline and spins.
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(*timeout).count();
        if (ms <= 0) {
            poll();
            return;
        }
        timer = g_timeout_source_new(static_cast<guint>(ms));
        g_source_set_callback(
            timer,
            [](gpointer flag) -> gboolean {
                *static_cast<bool*>(flag) = true;
                return G_SOURCE_REMOVE;
            },
            &timedOut, nullptr);
        g_source_attach(timer, context);
    }
    // wake() also wakes the context, so a wake between the check and the poll is not lost.
    while (!woken_.load() && !timedOut) g_main_context_iteration(context, TRUE);
    woken_.store(false);
    if (timer) {
        g_source_destroy(timer);
        g_source_unref(timer);
    }
}

void GlibRunLoopPump::wake() {
    woken_.store(true);
    g_main_context_wakeup(g_main_context_default());
}

void GlibRunLoopPump::poll() { g_main_context_iteration(g_main_context_default(), FALSE); }

}  // namespace platform
