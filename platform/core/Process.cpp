/*
 * Runs the registered reset functions in reverse order of registration and, once per process,
 * raises the allocator's thresholds so large freed buffers stay in the heap.
 */
#include "platform/core/Process.h"

#include <malloc.h>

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
        // The list is copied so the resets run without the lock; a reset that registers another
        // does not deadlock, and the new one runs only on the next call.
        list = resets();
    }
    // Later registrations depend on earlier ones: reset them first.
    for (auto it = list.rbegin(); it != list.rend(); ++it) (*it)();
}

void keepLargeBuffersForReuse() {
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_MMAP_THRESHOLD, 64 << 20);
        mallopt(M_TRIM_THRESHOLD, 128 << 20);
    });
}

}  // namespace platform
