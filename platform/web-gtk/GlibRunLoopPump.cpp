#include "platform/web-gtk/GlibRunLoopPump.h"

#include <algorithm>
#include <chrono>

#include <glib.h>

namespace platform {
namespace {

int glibWaits = 0;  // nested waitInGlib calls

}  // namespace

bool waitInGlib(const std::function<bool()>& done, Duration limit) {
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(limit).count();
    bool timedOut = false;
    GSource* timer = g_timeout_source_new(static_cast<guint>(std::max<decltype(ms)>(ms, 0)));
    g_source_set_callback(
        timer,
        [](gpointer flag) -> gboolean {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &timedOut, nullptr);
    GMainContext* context = g_main_context_default();
    g_source_attach(timer, context);
    ++glibWaits;
    bool finished = done();
    while (!finished && !timedOut) {
        g_main_context_iteration(context, TRUE);
        finished = done();
    }
    --glibWaits;
    g_source_destroy(timer);
    g_source_unref(timer);
    return finished;
}

bool insideGlibWait() { return glibWaits > 0; }

void GlibRunLoopPump::wait(std::optional<Duration> timeout) {
    waiter_.store(std::this_thread::get_id());
    if (woken_.exchange(false)) {
        tasksFirst_ = true;
        return;
    }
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
    tasksFirst_ = woken_.exchange(false);
    if (timer) {
        g_source_destroy(timer);
        g_source_unref(timer);
    }
}

void GlibRunLoopPump::wake() {
    woken_.store(true);
    if (waiter_.load() != std::this_thread::get_id()) g_main_context_wakeup(g_main_context_default());
}

void GlibRunLoopPump::poll() {
    if (tasksFirst_) {
        tasksFirst_ = false;
        return;
    }
    // Between tasks GLib gets a turn at most every kPollInterval: a turn costs a system call even
    // when nothing is ready, and a stream of tasks would pay it for each one.
    const auto now = std::chrono::steady_clock::now();
    if (now - lastPoll_ < kPollInterval) return;
    lastPoll_ = now;
    g_main_context_iteration(g_main_context_default(), FALSE);
}

}  // namespace platform
