/*
 * Forwards each script message to the weakly held handler while it still exists, moving the
 * message body along.
 */
#include "Plugins/wkwebview-engine/BRSWKWeakScriptMessageHandler.h"

void BRSWKWeakScriptMessageHandler::didReceiveScriptMessage(platform::UserContentController& controller,
                                                            platform::ScriptMessage message) {
    if (auto handler = scriptMessageHandler_.lock()) handler->didReceiveScriptMessage(controller, std::move(message));
}
