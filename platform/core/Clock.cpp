#include "platform/core/Clock.h"

namespace platform {
namespace {

// The installed clock; empty while the steady clock is in use, which then costs no shared read.
// Readers hold their own reference for the length of a call, so setClock never frees a clock in use.
std::atomic<std::shared_ptr<Clock>>& installed() {
    static std::atomic<std::shared_ptr<Clock>> clock;
    return clock;
}
std::atomic<bool> anyInstalled{false};

}  // namespace

std::shared_ptr<Clock> clock() {
    if (anyInstalled.load(std::memory_order_acquire)) {
        if (auto custom = installed().load()) return custom;
    }
    static const auto steady = std::make_shared<SteadyClock>();
    return steady;
}

TimePoint now() {
    if (anyInstalled.load(std::memory_order_acquire)) {
        if (auto custom = installed().load()) return custom->now();
    }
    return std::chrono::steady_clock::now();
}

void setClock(std::shared_ptr<Clock> clock) {
    const bool custom = clock != nullptr;
    installed().store(std::move(clock));
    anyInstalled.store(custom, std::memory_order_release);
}

}  // namespace platform
