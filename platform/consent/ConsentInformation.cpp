/*
 * Keeps the process's consent status, read lazily from a JSON file in the current app container
 * and written back each time a status is set. The scenario supplies the region answer and any
 * update error. status_ caches the first read, and the process reset clears it, so the next read
 * goes to the file again.
 */
#include "platform/consent/ConsentInformation.h"

#include <cerrno>
#include <cstdint>

#include "platform/consent/SimulatedConsentService.h"
#include "platform/core/AppContainer.h"
#include "platform/core/FileManager.h"
#include "platform/core/Log.h"
#include "platform/core/Process.h"
#include "platform/core/RunLoop.h"

namespace platform {
namespace {

// The store holds one small object; a larger file is not read.
constexpr std::uint64_t kMaxStoreFileSize = 64 << 10;

}  // namespace

ConsentInformation& ConsentInformation::shared() {
    // Allocated once and never deleted. The registered reset clears only the cached status and
    // leaves the file on disk.
    static ConsentInformation* information = [] {
        registerProcessReset([] { information->status_.reset(); });
        return new ConsentInformation();
    }();
    return *information;
}

// Uses the container current at each call, so a container switch changes where later writes go,
// while an already cached status stays.
std::string ConsentInformation::storePath() { return AppContainer::current()->libraryPath() + "/ConsentSDK/consent.json"; }

bool ConsentInformation::isRequestLocationInRegionOrUnknown() const {
    return SimulatedConsentService::shared().scenario().inRegion;
}

void ConsentInformation::requestConsentInfoUpdate(const std::vector<std::string>& publisherIds,
                                                  UpdateCompletion completion) {
    auto& service = SimulatedConsentService::shared();
    service.record("ConsentInformation.update", Json{{"publisherIds", publisherIds}});
    const ConsentScenario& scenario = service.scenario();
    std::optional<Error> error;
    if (scenario.updateError) error = Error{"SimulatedConsent", 1, *scenario.updateError};
    // The error is fixed when the request is made; the publisher ids go only into the record.
    dispatchAfter(scenario.answerDelay, [error = std::move(error), completion = std::move(completion)]() mutable {
        auto run = std::move(completion);  // released after the call
        if (run) run(error);
    });
}

ConsentStatus ConsentInformation::consentStatus() const {
    if (!status_) {
        // The store is read once and written only with a new status: one that cannot be read or is
        // damaged counts as nothing stored, and is left as it is until then.
        status_ = ConsentStatusUnknown;
        Error error;
        const auto text = FileManager::contentsOfFile(storePath(), kMaxStoreFileSize, &error);
        if (!text) {
            // A missing file is the normal case before any status is stored and is not logged;
            // every other read failure is.
            if (error.code != ENOENT) log("Consent SDK: the stored consent status is not read. " + error.description);
            return *status_;
        }
        const auto stored = parseJson(*text);
        const Json* status = stored && stored->is_object() && stored->contains("status") ? &stored->at("status") : nullptr;
        if (!status || !status->is_number_integer()) {
            log("Consent SDK: the stored consent status is damaged and is not read.");
            return *status_;
        }
        // Only 1 or 2 is taken. Any other integer, such as 0 or 7, leaves Unknown cached, with no
        // log line.
        const auto value = status->get<long long>();
        if (value == ConsentStatusNonPersonalized || value == ConsentStatusPersonalized)
            status_ = static_cast<ConsentStatus>(value);
    }
    return *status_;
}

bool ConsentInformation::setConsentStatus(ConsentStatus status) {
    // The cache is set before writing, so the new status holds for this run even when the folder
    // or file cannot be written.
    status_ = status;
    const std::string path = storePath();
    // The folder is the path up to its last slash: ".../Library/ConsentSDK/consent.json" gives
    // ".../Library/ConsentSDK".
    const std::string folder = path.substr(0, path.rfind('/'));
    auto error = FileManager::createDirectory(folder);
    if (!error) error = FileManager::writeFileAtomically(path, Json{{"status", static_cast<int>(status)}}.dump());
    if (error) log("Consent SDK: could not store the consent status: " + error->description);
    return !error;
}

}  // namespace platform
