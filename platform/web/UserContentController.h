#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/web/ScriptMessageHandler.h"

namespace platform {

// The script message handlers of the newer web views that share it, one per name, held strongly.
// Main thread only.
class UserContentController : public std::enable_shared_from_this<UserContentController> {
public:
    // Told when names come and go (a real backend registers them with its engine).
    class Observer {
    public:
        virtual ~Observer() = default;
        virtual void scriptMessageHandlerAdded(const std::string& name) = 0;
        virtual void scriptMessageHandlerRemoved(const std::string& name) = 0;
    };

    // Adds `handler` under `name`. A name that is taken keeps its handler: the attempt is logged
    // and false returned. A null handler is refused the same way.
    bool addScriptMessageHandler(std::shared_ptr<ScriptMessageHandler> handler, const std::string& name);
    void removeScriptMessageHandlerForName(const std::string& name);
    std::shared_ptr<ScriptMessageHandler> scriptMessageHandler(const std::string& name) const;
    std::vector<std::string> scriptMessageHandlerNames() const;

    void addObserver(std::weak_ptr<Observer> observer);

private:
    std::vector<std::shared_ptr<Observer>> liveObservers();

    std::map<std::string, std::shared_ptr<ScriptMessageHandler>> handlers_;
    std::vector<std::weak_ptr<Observer>> observers_;
};

}  // namespace platform
