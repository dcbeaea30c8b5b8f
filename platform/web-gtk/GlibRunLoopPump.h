#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "platform/core/RunLoop.h"

namespace platform {

// Lets the main run loop sleep inside the GLib main context of the main thread (the one GTK and
// WebKit use), so engine signals, GLib timeouts and the run loop's tasks and timers share the
// main thread. The run loop keeps its own FIFO: GLib sources are dispatched only while the run
// loop waits or polls between its tasks, never in the middle of one.
class GlibRunLoopPump final : public RunLoopPump {
public:
    void wait(std::optional<Duration> timeout) override;
    void wake() override;
    // Dispatches the GLib sources that are ready (one context iteration), without sleeping; except
    // right after a wait that a posted task ended: that task goes first (an engine event that
    // posted it is answered before other GLib work, such as drawing, runs). Between tasks, GLib
    // gets a turn at most every kPollInterval.
    void poll() override;

    static constexpr auto kPollInterval = std::chrono::microseconds(100);

private:
    std::atomic<bool> woken_{false};
    // The thread that waits: its own posts need no wake-up of the context, since it is not asleep.
    std::atomic<std::thread::id> waiter_{};
    bool tasksFirst_ = false;
    std::chrono::steady_clock::time_point lastPoll_{};
};

// Runs GLib's main context of the main thread (engine signals and replies, never the run loop's
// tasks) until `done` holds or `limit` passes; false on time-out. Main thread only.
bool waitInGlib(const std::function<bool()>& done, Duration limit);
// Whether a waitInGlib is under way: engine events heard meanwhile are reported on a later
// run-loop turn, since the code that waits is on the stack.
bool insideGlibWait();

}  // namespace platform
