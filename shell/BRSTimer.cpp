#include "shell/BRSTimer.h"

#include <chrono>

#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/core/Process.h"
#include "platform/core/Text.h"

// A span is measured from the start to the recorded end; an item with no end yet logs a span of 0
// ms.
void BRSTimerItem::log() const {
    std::chrono::duration<double, std::milli> span = ended.value_or(started) - started;
    platform::log(platform::format("[BRSTimer][%@] %fms", name, span.count()));
}

BRSTimer& BRSTimer::sharedInstance() {
    // Created on first use and never freed; a process reset empties its timers instead of
    // destroying it.
    static BRSTimer* instance = [] {
        auto* created = new BRSTimer();
        platform::registerProcessReset([created] { created->removeAll(); });
        return created;
    }();
    return *instance;
}

void BRSTimer::start(const std::string& name) { sharedInstance().add(name); }
void BRSTimer::stop(const std::string& name) { sharedInstance().remove(name); }
void BRSTimer::clearAll() { sharedInstance().removeAll(); }

void BRSTimer::add(const std::string& name) {
    std::string key = platform::toLower(name);
    // The check is on the lower-cased name, so a second start as "Load" after "load" keeps the
    // first start time and only logs.
    if (items_.count(key)) {
        platform::log(platform::format("Timer called '%@' already exists.", name));
        return;
    }
    items_[key] = BRSTimerItem{name, platform::now(), std::nullopt};
}

void BRSTimer::remove(const std::string& name) {
    auto it = items_.find(platform::toLower(name));
    if (it == items_.end()) {
        platform::log(platform::format("Timer called '%@' does not exist.", name));
        return;
    }
    // The end is stamped just before logging, so the logged span runs up to this stop call.
    it->second.ended = platform::now();
    it->second.log();
    items_.erase(it);
}

void BRSTimer::removeAll() { items_.clear(); }
