/*
 * Applies a test scenario for the simulated ad network and consent service. The text is parsed as
 * JSON, the root must be an object, and it is then handed to a fresh network part and consent part
 * together through applyScenario, whose message (or nullopt on success) is returned. The file
 * variant first reads the file with a size limit, then parses it the same way.
 */
#include "app/AdNetworkScenario.h"

#include "platform/ads/SimulatedAdNetwork.h"
#include "platform/consent/SimulatedConsentService.h"
#include "platform/core/FileManager.h"
#include "platform/core/Json.h"
#include "platform/core/ScenarioReading.h"
#include "platform/core/Text.h"

std::optional<std::string> applyAdNetworkScenario(std::string_view json) {
    std::string reason;
    const auto root = platform::parseJson(json, &reason);
    if (!root) {
        // The reader's own reason, without its "[json.exception...] " tag.
        if (const auto tag = reason.find("] "); reason.starts_with("[json.exception") && tag != std::string::npos)
            reason.erase(0, tag + 2);
        return "the ad network scenario does not parse: " + platform::escapeControlCharacters(reason);
    }
    if (!root->is_object()) return "the ad network scenario is not a JSON object";
    platform::AdNetworkScenarioPart network;
    platform::ConsentScenarioPart consent;
    // Both parts live only for this call; applyScenario decides which keys each one reads.
    return platform::applyScenario(*root, {&network, &consent});
}

std::optional<std::string> applyAdNetworkScenarioFile(const std::string& path) {
    // 1 << 20 is 1,048,576 bytes, the limit given to contentsOfFile.
    constexpr std::uint64_t kMaxScenarioSize = 1 << 20;
    platform::Error error;
    const auto text = platform::FileManager::contentsOfFile(path, kMaxScenarioSize, &error);
    if (!text) return "cannot read the ad network scenario: " + error.description;
    return applyAdNetworkScenario(*text);
}
