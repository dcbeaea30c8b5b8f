#pragma once

#include <memory>

#include "platform/web/ScriptMessageHandler.h"

// Passes the page's script messages on to a handler it holds only weakly, so that the user content
// controller (which holds its handlers strongly) does not keep the engine alive.
class BRSWKWeakScriptMessageHandler : public platform::ScriptMessageHandler {
public:
    explicit BRSWKWeakScriptMessageHandler(std::weak_ptr<platform::ScriptMessageHandler> handler)
        : scriptMessageHandler_(std::move(handler)) {}

    std::shared_ptr<platform::ScriptMessageHandler> scriptMessageHandler() const { return scriptMessageHandler_.lock(); }

    // Once the handler is gone, messages are dropped.
    void didReceiveScriptMessage(platform::UserContentController& controller,
                                 platform::ScriptMessage message) override;

private:
    std::weak_ptr<platform::ScriptMessageHandler> scriptMessageHandler_;
};
