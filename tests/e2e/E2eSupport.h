#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include <glib.h>
#include <gtest/gtest.h>

#include "platform/core/RunLoop.h"
#include "platform/web-gtk/WebKitGtk.h"

namespace e2e {

// Why the real engine cannot run here, or "" when it can.
inline std::string whyNoEngine() {
    if (!platform::openGtkDisplay()) return "no display could be opened (set DISPLAY, or run through scripts/test)";
    return "";
}

// Ends the process with a failure when a test case takes longer than its bound, so a hung engine
// cannot use up the run's time. A GLib timeout: it fires while the run loop waits in GLib, which
// is where a hung engine leaves it.
class Watchdog {
public:
    explicit Watchdog(std::chrono::seconds limit = std::chrono::seconds(30)) {
        source_ = g_timeout_add_seconds(static_cast<guint>(limit.count()), &Watchdog::fire, nullptr);
    }
    ~Watchdog() { g_source_remove(source_); }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    static gboolean fire(gpointer) {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::fprintf(stderr, "watchdog: %s.%s did not end in time; the engine seems to hang\n",
                     test ? test->test_suite_name() : "?", test ? test->name() : "?");
        std::fflush(stderr);
        std::_Exit(1);
    }
    guint source_ = 0;
};

// Runs the main run loop until `done` holds; false when `limit` passed first.
inline bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    return platform::RunLoop::main().runUntil(done, limit);
}

}  // namespace e2e
