#include "platform/core/Process.h"

#include <mutex>
#include <vector>

namespace platform {
namespace {

std::mutex resetMutex;
std::vector<std::function<void()>>& resets() {
    static std::vector<std::function<void()>> list;
    return list;
}

}  // namespace

void registerProcessReset(std::function<void()> reset) {
    std::lock_guard lock(resetMutex);
    resets().push_back(std::move(reset));
}

void resetProcessState() {
    std::vector<std::function<void()>> list;
    {
        std::lock_guard lock(resetMutex);
        list = resets();
    }
    // Later registrations depend on earlier ones: reset them first.
    for (auto it = list.rbegin(); it != list.rend(); ++it) (*it)();
}

}  // namespace platform
