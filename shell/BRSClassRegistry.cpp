/*
 * Keeps a process-wide table from class names to factories, guarded by one mutex. create copies
 * the factory under the lock and calls it after the lock is released.
 */
#include "shell/BRSClassRegistry.h"

#include <map>
#include <mutex>

#include "platform/core/Process.h"

namespace BRSClassRegistry {
namespace {

std::mutex registryMutex;
std::map<std::string, Factory>& factories() {
    // A function-local static, so the table is built on first use, even when that use comes during
    // static initialisation.
    static std::map<std::string, Factory> map;
    return map;
}

}  // namespace

void registerClass(const std::string& name, Factory factory) {
    std::lock_guard lock(registryMutex);
    factories()[name] = std::move(factory);
}

bool classExists(const std::string& name) {
    std::lock_guard lock(registryMutex);
    return factories().count(name) > 0;
}

std::shared_ptr<BRSObject> create(const std::string& name) {
    Factory factory;
    {
        std::lock_guard lock(registryMutex);
        auto it = factories().find(name);
        if (it == factories().end()) return nullptr;
        factory = it->second;
    }
    // Calling the factory outside the lock lets it register or create classes itself without
    // deadlock; a null result is returned without a name.
    auto object = factory();
    if (object) object->setClassName(name);
    return object;
}

}  // namespace BRSClassRegistry
