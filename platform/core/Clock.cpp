#include "platform/core/Clock.h"

#include <mutex>

namespace platform {
namespace {

std::mutex clockMutex;
std::shared_ptr<Clock>& current() {
    static std::shared_ptr<Clock> clock = std::make_shared<SteadyClock>();
    return clock;
}

}  // namespace

Clock& clock() {
    std::lock_guard lock(clockMutex);
    return *current();
}

TimePoint now() { return clock().now(); }

void setClock(std::shared_ptr<Clock> clock) {
    std::lock_guard lock(clockMutex);
    current() = clock ? std::move(clock) : std::make_shared<SteadyClock>();
}

}  // namespace platform
