#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/consent/ConsentInformation.h"
#include "platform/core/Clock.h"
#include "platform/core/Json.h"
#include "platform/core/ScenarioReading.h"

namespace platform {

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

// The simulated consent service behind the ad-consent SDK: what it answers and the record of every
// call made into the SDK. Process-wide, reset by resetProcessState. Main thread only.
class SimulatedConsentService {
public:
    static SimulatedConsentService& shared();

    const ConsentScenario& scenario() const { return scenario_; }
    void setScenario(ConsentScenario scenario) { scenario_ = std::move(scenario); }

    // Every call made into the SDK, in order: {"name": ..., "arguments": ...}.
    const std::vector<Json>& calls() const { return calls_; }
    void record(const std::string& name, Json arguments);

private:
    SimulatedConsentService() = default;

    ConsentScenario scenario_;
    std::vector<Json> calls_;
};

// The consent service's part of a scenario: "consent": {"inRegion": boolean, "updateError": text or
// null, "formLoadError": text or null, "formChoice": "personalized" | "non_personalized" |
// "ad_free" | "error:<text>", "storedStatus": 0, 1 or 2}. Applying it sets the service's scenario
// always (its defaults for what is not given) and, when storedStatus is given, stores that status in
// the current container, which must be installed by then.
class ConsentScenarioPart final : public ScenarioPart {
public:
    bool read(const std::string& key, const Json& value) override;
    void apply() override;

private:
    ConsentScenario consent_;
    std::optional<ConsentStatus> storedStatus_;
};

}  // namespace platform
