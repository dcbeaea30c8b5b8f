#include "Plugins/wkwebview-engine/BRSWKProcessPoolFactory.h"

#include <mutex>

#include "platform/core/Process.h"

namespace {

struct SharedFactory {
    std::mutex mutex;
    std::shared_ptr<BRSWKProcessPoolFactory> factory;
};

SharedFactory& sharedFactoryState() {
    // Initialised once even when threads race here; the reset lets each test start with a new pool.
    static SharedFactory state;
    static const bool registered = [] {
        platform::registerProcessReset([] {
            std::lock_guard lock(state.mutex);
            state.factory.reset();
        });
        return true;
    }();
    (void)registered;
    return state;
}

}  // namespace

std::shared_ptr<BRSWKProcessPoolFactory> BRSWKProcessPoolFactory::sharedFactory() {
    auto& state = sharedFactoryState();
    std::lock_guard lock(state.mutex);
    if (!state.factory) state.factory = std::make_shared<BRSWKProcessPoolFactory>();
    return state.factory;
}
