#pragma once

#include <atomic>
#include <optional>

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
    // Dispatches the GLib sources that are ready (one context iteration), without sleeping.
    void poll() override;

private:
    std::atomic<bool> woken_{false};
};

}  // namespace platform
