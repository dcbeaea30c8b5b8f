#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/Error.h"
#include "platform/core/Json.h"

// The simulated ad-consent SDK: the shared consent information (here) and consent forms
// (ConsentForm.h). Every completion is called exactly once, on a later turn of the main run loop,
// and released after the call. Everything runs on the main thread; no locks.

namespace platform {

// The stored consent, as the SDK numbers it.
enum ConsentStatus : int {
    ConsentStatusUnknown = 0,
    ConsentStatusNonPersonalized = 1,
    ConsentStatusPersonalized = 2,
};

// How the simulated consent service answers.
struct ConsentScenario {
    bool inRegion = false;                     // the device is where consent is required
    std::optional<std::string> updateError;    // the consent-information update fails with this text
    std::optional<std::string> formLoadError;  // loading a form fails with this text
    // What the player picks in a shown form: "personalized", "non_personalized", "ad_free", or
    // "error:<text>" (the form is dismissed with that error). The form picks it by itself after
    // formChoiceDelay unless the user picks first; a choice the form does not offer is replaced by
    // the first one it does, with a log line.
    std::string formChoice = "personalized";
    Duration formChoiceDelay = std::chrono::seconds(2);
    Duration answerDelay = std::chrono::milliseconds(100);  // of updates and form loads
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
    bool isRequestLocationInRegionOrUnknown() const { return scenario_.inRegion; }
    // The stored status (0 when nothing is stored, or the file cannot be read).
    ConsentStatus consentStatus() const;
    // Stores the status; false when the file cannot be written (the status holds for this run).
    bool setConsentStatus(ConsentStatus status);

    // --- the simulated service
    const ConsentScenario& scenario() const { return scenario_; }
    void setScenario(ConsentScenario scenario) { scenario_ = std::move(scenario); }
    // Every call made into the SDK, in order: {"name": ..., "arguments": ...}.
    const std::vector<Json>& calls() const { return calls_; }
    void record(const std::string& name, Json arguments);
    static std::string storePath();  // of the current container

private:
    ConsentInformation() = default;

    ConsentScenario scenario_;
    mutable std::optional<ConsentStatus> status_;  // read from the file on first use
    std::vector<Json> calls_;
};

}  // namespace platform
