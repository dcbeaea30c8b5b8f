/*
 * Turns a promise's resolve or reject into one plugin result, with status OK or ERROR and the
 * message as text, and sends it under the stored callback id.
 */
#include "Plugins/plovix-mobile-advert/CommandPromise.h"

#include "shell/BRSCommandDelegate.h"
#include "shell/BRSPluginResult.h"

namespace {

void send(const std::shared_ptr<BRSCommandDelegate>& delegate, const std::string& callback, BRSCommandStatus status,
          const std::string& message) {
    const auto result = BRSPluginResult::resultWithStatusMessageAsString(status, message);
    // With a null delegate, which setDelegate allows, the result is built but not sent.
    if (delegate) delegate->sendPluginResult(*result, callback);
}

}  // namespace

void CommandPromise::resolve(const std::string& message) const {
    send(delegate_, callback_, BRSCommandStatusOK, message);
}

void CommandPromise::reject(const std::string& message) const {
    send(delegate_, callback_, BRSCommandStatusError, message);
}
