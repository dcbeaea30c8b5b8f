#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Error.h"
#include "platform/core/Json.h"

// The simulated ad-consent SDK: the shared consent information (here) and consent forms
// (ConsentForm.h), answered by the simulated consent service (SimulatedConsentService.h). Every
// completion is called exactly once, on a later turn of the main run loop, and released after the
// call. Everything runs on the main thread; no locks.

namespace platform {

// The stored consent, as the SDK numbers it.
enum ConsentStatus : int {
    ConsentStatusUnknown = 0,
    ConsentStatusNonPersonalized = 1,
    ConsentStatusPersonalized = 2,
};

// The consent state shared by the process. The stored status is kept across launches in the
// SDK's own file in the app's container (Library/ConsentSDK/consent.json), apart from the app's
// user defaults. Process-wide, reset by resetProcessState (the file stays).
class ConsentInformation {
public:
    using UpdateCompletion = std::function<void(std::optional<Error>)>;

    static ConsentInformation& shared();

    // Brings the consent information up to date for the publishers.
    void requestConsentInfoUpdate(const std::vector<std::string>& publisherIds, UpdateCompletion completion);
    // Whether the device is where consent is required (or cannot be placed).
    bool isRequestLocationInRegionOrUnknown() const;
    // The stored status (0 when nothing is stored, or the file cannot be read).
    ConsentStatus consentStatus() const;
    // Stores the status; false when the file cannot be written (the status holds for this run).
    bool setConsentStatus(ConsentStatus status);

    static std::string storePath();  // of the current container

private:
    ConsentInformation() = default;

    mutable std::optional<ConsentStatus> status_;  // read from the file on first use
};

}  // namespace platform
