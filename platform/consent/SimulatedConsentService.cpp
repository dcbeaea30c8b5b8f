/*
 * Holds the process-wide consent scenario and call record, and reads a scenario's "consent" part
 * into a ConsentScenario that apply installs. Each field is checked as it is read, and a value out
 * of range throws a ScenarioError. apply installs the scenario first, then writes any given stored
 * status through ConsentInformation.
 */
#include "platform/consent/SimulatedConsentService.h"

#include "platform/core/Process.h"

namespace platform {

SimulatedConsentService& SimulatedConsentService::shared() {
    // Never deleted. The reset puts back the default scenario and empties the record.
    static SimulatedConsentService* service = [] {
        registerProcessReset([] {
            service->scenario_ = ConsentScenario{};
            service->calls_.clear();
        });
        return new SimulatedConsentService();
    }();
    return *service;
}

void SimulatedConsentService::record(const std::string& name, Json arguments) {
    calls_.push_back(Json{{"name", name}, {"arguments", std::move(arguments)}});
}

bool ConsentScenarioPart::read(const std::string& key, const Json& value) {
    // Any other key returns false, leaving it for other parts.
    if (key != "consent") return false;
    forEachScenarioKey(value, key, {"inRegion", "updateError", "formLoadError", "formChoice", "storedStatus"},
                       [&](const std::string& field, const Json& v, const std::string& path) {
                           if (field == "inRegion") consent_.inRegion = scenarioBoolean(v, path);
                           if (field == "updateError") consent_.updateError = scenarioTextOrNull(v, path);
                           if (field == "formLoadError") consent_.formLoadError = scenarioTextOrNull(v, path);
                           if (field == "formChoice") {
                               consent_.formChoice = scenarioText(v, path);
                               const auto& choice = consent_.formChoice;
                               // Checked here so a wrong pick fails when the scenario is read
                               // rather than when a form is shown. A valid pick the form does not
                               // offer is still replaced by the form.
                               if (choice != "personalized" && choice != "non_personalized" && choice != "ad_free" &&
                                   choice.rfind("error:", 0) != 0)
                                   throw ScenarioError{quotedScenarioKey(path) +
                                                       " must be \"personalized\", \"non_personalized\", "
                                                       "\"ad_free\" or \"error:<text>\""};
                           }
                           if (field == "storedStatus") {
                               // The range is checked before the int conversion, so 3 or -1 is
                               // refused rather than cast into an unnamed status.
                               if (!v.is_number_integer() || v.get<long long>() < 0 || v.get<long long>() > 2)
                                   throw ScenarioError{quotedScenarioKey(path) + " must be 0, 1 or 2"};
                               storedStatus_ = static_cast<ConsentStatus>(v.get<int>());
                           }
                       });
    return true;
}

void ConsentScenarioPart::apply() {
    SimulatedConsentService::shared().setScenario(consent_);
    // Changes both the file and the cached status at apply time, so the container must already be
    // current.
    if (storedStatus_) ConsentInformation::shared().setConsentStatus(*storedStatus_);
}

}  // namespace platform
