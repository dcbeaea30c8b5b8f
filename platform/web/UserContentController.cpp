/*
 * Keeps a name-to-handler map for script messages and tells observers each time a name is added or
 * removed. Observers are held weakly, so every notification first prunes the expired ones and
 * locks the rest. Handlers are held strongly until they are removed by name.
 */
#include "platform/web/UserContentController.h"

#include "platform/core/Format.h"
#include "platform/core/Log.h"

namespace platform {

bool UserContentController::addScriptMessageHandler(std::shared_ptr<ScriptMessageHandler> handler,
                                                    const std::string& name) {
    if (!handler) {
        log(format("UserContentController: no script message handler given for the name '%@'", name));
        return false;
    }
    // Checked before emplace, so the first handler under a name stays and observers never hear a
    // second "added" for it.
    if (handlers_.contains(name)) {
        log(format("UserContentController: a script message handler named '%@' already exists", name));
        return false;
    }
    handlers_.emplace(name, std::move(handler));
    // Observers are told only after the map holds the handler, so an observer that looks the name
    // up at once finds it.
    for (const auto& observer : liveObservers()) observer->scriptMessageHandlerAdded(name);
    return true;
}

void UserContentController::removeScriptMessageHandlerForName(const std::string& name) {
    // Removing a name that is not registered does nothing, and no observer hears of it.
    if (handlers_.erase(name) == 0) return;
    for (const auto& observer : liveObservers()) observer->scriptMessageHandlerRemoved(name);
}

std::shared_ptr<ScriptMessageHandler> UserContentController::scriptMessageHandler(const std::string& name) const {
    auto it = handlers_.find(name);
    return it == handlers_.end() ? nullptr : it->second;
}

std::vector<std::string> UserContentController::scriptMessageHandlerNames() const {
    std::vector<std::string> names;
    // Names come out in the map's sorted order: adding "b" and then "a" gives {"a", "b"}.
    for (const auto& [name, handler] : handlers_) names.push_back(name);
    return names;
}

void UserContentController::addObserver(std::weak_ptr<Observer> observer) { observers_.push_back(std::move(observer)); }

std::vector<std::shared_ptr<UserContentController::Observer>> UserContentController::liveObservers() {
    // Pruning here stops observers_ from filling up with dead entries. The locked copies keep each
    // observer alive while it is notified, even if its owner lets it go during the loop.
    std::erase_if(observers_, [](const auto& weak) { return weak.expired(); });
    std::vector<std::shared_ptr<Observer>> live;
    for (const auto& weak : observers_)
        if (auto observer = weak.lock()) live.push_back(std::move(observer));
    return live;
}

}  // namespace platform
