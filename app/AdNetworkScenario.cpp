#include "app/AdNetworkScenario.h"

#include <chrono>
#include <functional>
#include <map>

#include "platform/ads/SimulatedAdNetwork.h"
#include "platform/consent/ConsentInformation.h"
#include "platform/core/FileManager.h"
#include "platform/core/Json.h"
#include "platform/core/Text.h"
#include "platform/ui/SimulatedDevice.h"

using platform::Json;

namespace {

// A key's value failed its check: the message names the key by its path.
struct Wrong {
    std::string message;
};

// A key path as the messages show it: quoted, its control characters escaped.
std::string quoted(const std::string& path) { return "\"" + platform::escapeControlCharacters(path) + "\""; }

// Runs `read` for each key of `object`, refusing keys that are not in `known`.
void eachKey(const Json& object, const std::string& path, std::initializer_list<std::string_view> known,
             const std::function<void(const std::string& key, const Json& value, const std::string& keyPath)>& read) {
    if (!object.is_object()) throw Wrong{quoted(path) + " must be an object"};
    for (const auto& [key, value] : object.items()) {
        const std::string keyPath = path.empty() ? key : path + "." + key;
        if (std::find(known.begin(), known.end(), key) == known.end()) throw Wrong{"unknown key " + quoted(keyPath)};
        read(key, value, keyPath);
    }
}

bool boolean(const Json& value, const std::string& path) {
    if (!value.is_boolean()) throw Wrong{quoted(path) + " must be true or false"};
    return value.get<bool>();
}

std::string text(const Json& value, const std::string& path) {
    if (!value.is_string()) throw Wrong{quoted(path) + " must be a text"};
    return value.get<std::string>();
}

std::optional<std::string> textOrNull(const Json& value, const std::string& path) {
    if (value.is_null()) return std::nullopt;
    return text(value, path);
}

std::chrono::milliseconds milliseconds(const Json& value, const std::string& path) {
    if (!value.is_number_integer() || value.get<long long>() < 0 || value.get<long long>() > 86'400'000)
        throw Wrong{quoted(path) + " must be a whole number of milliseconds (0 to 86400000)"};
    return std::chrono::milliseconds(value.get<long long>());
}

struct Scenario {
    std::optional<std::string> advertisingId;
    std::optional<bool> trackingEnabled;
    std::map<std::string, platform::AdUnitScenario> units;
    std::optional<platform::AdReward> reward;
    platform::AdPlayerScenario player;
    platform::ConsentScenario consent;
    std::optional<platform::ConsentStatus> storedStatus;
};

Scenario read(const Json& root) {
    Scenario scenario;
    eachKey(root, "", {"advertisingId", "trackingEnabled", "units", "reward", "player", "consent"},
            [&](const std::string& key, const Json& value, const std::string& path) {
                if (key == "advertisingId") {
                    scenario.advertisingId = text(value, path);
                } else if (key == "trackingEnabled") {
                    scenario.trackingEnabled = boolean(value, path);
                } else if (key == "units") {
                    if (!value.is_object()) throw Wrong{quoted(path) + " must be an object"};
                    for (const auto& [unitId, unit] : value.items()) {
                        platform::AdUnitScenario& entry = scenario.units[unitId];
                        eachKey(unit, path + "." + unitId, {"fill", "error", "loadMs"},
                                [&](const std::string& field, const Json& v, const std::string& p) {
                                    if (field == "fill") entry.fill = boolean(v, p);
                                    if (field == "error") entry.error = text(v, p);
                                    if (field == "loadMs") entry.loadDelay = milliseconds(v, p);
                                });
                    }
                } else if (key == "reward") {
                    platform::AdReward reward = platform::SimulatedAdNetwork::shared().reward();
                    eachKey(value, path, {"type", "amount"}, [&](const std::string& field, const Json& v, const std::string& p) {
                        if (field == "type") reward.type = text(v, p);
                        if (field == "amount") {
                            auto amount = platform::DecimalNumber::fromString(text(v, p));
                            if (!amount) throw Wrong{quoted(p) + " must be a decimal number as text, like \"10\""};
                            reward.amount = *amount;
                        }
                    });
                    scenario.reward = reward;
                } else if (key == "player") {
                    eachKey(value, path, {"closeAfterMs", "watchVideo"}, [&](const std::string& field, const Json& v, const std::string& p) {
                        if (field == "closeAfterMs") scenario.player.closeAfter = milliseconds(v, p);
                        if (field == "watchVideo") scenario.player.watchVideo = boolean(v, p);
                    });
                } else if (key == "consent") {
                    eachKey(value, path, {"inRegion", "updateError", "formLoadError", "formChoice", "storedStatus"},
                            [&](const std::string& field, const Json& v, const std::string& p) {
                                auto& consent = scenario.consent;
                                if (field == "inRegion") consent.inRegion = boolean(v, p);
                                if (field == "updateError") consent.updateError = textOrNull(v, p);
                                if (field == "formLoadError") consent.formLoadError = textOrNull(v, p);
                                if (field == "formChoice") {
                                    consent.formChoice = text(v, p);
                                    const auto& choice = consent.formChoice;
                                    if (choice != "personalized" && choice != "non_personalized" && choice != "ad_free" &&
                                        choice.rfind("error:", 0) != 0)
                                        throw Wrong{quoted(p) + " must be \"personalized\", \"non_personalized\", "
                                                                "\"ad_free\" or \"error:<text>\""};
                                }
                                if (field == "storedStatus") {
                                    if (!v.is_number_integer() || v.get<long long>() < 0 || v.get<long long>() > 2)
                                        throw Wrong{quoted(p) + " must be 0, 1 or 2"};
                                    scenario.storedStatus = static_cast<platform::ConsentStatus>(v.get<int>());
                                }
                            });
                }
            });
    return scenario;
}

}  // namespace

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
    Scenario scenario;
    try {
        scenario = read(*root);
    } catch (const Wrong& wrong) {
        return wrong.message;
    }
    auto& device = platform::SimulatedDevice::shared();
    if (scenario.advertisingId) device.setAdvertisingIdentifier(*scenario.advertisingId);
    if (scenario.trackingEnabled) device.setAdvertisingTrackingEnabled(*scenario.trackingEnabled);
    auto& network = platform::SimulatedAdNetwork::shared();
    for (auto& [unitId, unit] : scenario.units) network.setUnit(unitId, std::move(unit));
    if (scenario.reward) network.setReward(*scenario.reward);
    network.setPlayer(scenario.player);
    auto& consent = platform::ConsentInformation::shared();
    consent.setScenario(std::move(scenario.consent));
    if (scenario.storedStatus) consent.setConsentStatus(*scenario.storedStatus);
    return std::nullopt;
}

std::optional<std::string> applyAdNetworkScenarioFile(const std::string& path) {
    constexpr std::uint64_t kMaxScenarioSize = 1 << 20;
    platform::Error error;
    const auto text = platform::FileManager::contentsOfFile(path, kMaxScenarioSize, &error);
    if (!text) return "cannot read the ad network scenario: " + error.description;
    return applyAdNetworkScenario(*text);
}
