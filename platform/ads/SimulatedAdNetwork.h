#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ads/RewardedVideo.h"
#include "platform/core/Clock.h"
#include "platform/core/Error.h"
#include "platform/core/Json.h"
#include "platform/core/ScenarioReading.h"

namespace platform {

class ViewController;

// How the network answers loads for one ad unit.
struct AdUnitScenario {
    bool fill = true;
    std::string error = "Request Error: No ad to show.";  // the failure's description when it does not fill
    Duration loadDelay = std::chrono::milliseconds(300);
};

// How a shown full-screen advert behaves.
struct AdPlayerScenario {
    Duration closeAfter = std::chrono::seconds(2);  // it closes by itself after that long
    bool watchVideo = true;                         // a video runs to its end and grants the reward
};

// One call the app made into the ads SDK: its name and arguments, for example
// {"BannerView.load", {"unitId": ..., "size": [w, h, flags], "request": {...}}}.
struct AdCall {
    std::string name;
    Json arguments;
    bool operator==(const AdCall&) const = default;
};

// The simulated ad network behind the ads SDK: what it answers (per unit, per call, the reward,
// the player) and the record of every call. Load outcomes come after the unit's delay, on the main
// run loop; a full-screen advert is a screen presented over the given view controller ("Test ad",
// the unit id, a close button; a video shows how long it still runs) that closes by itself or when
// the user closes it. Process-wide, reset by resetProcessState. Main thread only.
class SimulatedAdNetwork {
public:
    static SimulatedAdNetwork& shared();

    // What loads of a unit answer (the default scenario for units not set).
    void setUnit(const std::string& unitId, AdUnitScenario scenario) { units_[unitId] = std::move(scenario); }
    AdUnitScenario unit(const std::string& unitId) const;
    // The outcome of the next load of the unit only (queued in order, before the unit's scenario).
    void queueLoad(const std::string& unitId, AdUnitScenario scenario);
    const AdReward& reward() const { return reward_; }
    void setReward(AdReward reward) { reward_ = std::move(reward); }
    const AdPlayerScenario& player() const { return player_; }
    void setPlayer(AdPlayerScenario player) { player_ = player; }

    const std::vector<AdCall>& calls() const { return calls_; }
    std::vector<AdCall> calls(const std::string& name) const;
    void record(std::string name, Json arguments) { calls_.push_back(AdCall{std::move(name), std::move(arguments)}); }

    // The full-screen advert on screen, if any, and its closing as the user closes it (a video
    // closed before its end grants nothing). Returns whether one was shown.
    std::shared_ptr<ViewController> presentedAd() const;
    bool closePresentedAd();

    // SDK machinery. scheduleLoad answers `outcome` after the delay (nullopt: filled).
    void scheduleLoad(const std::string& unitId, std::function<void(std::optional<Error>)> outcome);
    // Presents a full-screen advert over `from`; false when the platform refuses the presentation.
    // `rewarded` runs when a video has been watched to its end, `closed` once the screen is gone.
    bool present(const std::shared_ptr<ViewController>& from, const std::string& unitId, bool video,
                 std::function<void()> rewarded, std::function<void()> closed);

private:
    SimulatedAdNetwork() = default;

    std::map<std::string, AdUnitScenario> units_;
    std::map<std::string, std::deque<AdUnitScenario>> queued_;
    AdReward reward_{"coins", *DecimalNumber::fromString("10")};
    AdPlayerScenario player_;
    std::vector<AdCall> calls_;
    std::weak_ptr<ViewController> presented_;
};

// The ad network's part of a scenario: "advertisingId" (text) and "trackingEnabled" (boolean) for
// the device, "units" ({"<unit id>": {"fill": boolean, "error": text, "loadMs": whole number}}),
// "reward" ({"type": text, "amount": decimal text}) and "player" ({"closeAfterMs": whole number,
// "watchVideo": boolean}). Applying it sets the units named and the reward when given, and the
// player always (its defaults for what is not given).
class AdNetworkScenarioPart final : public ScenarioPart {
public:
    bool read(const std::string& key, const Json& value) override;
    void apply() override;

private:
    std::optional<std::string> advertisingId_;
    std::optional<bool> trackingEnabled_;
    std::map<std::string, AdUnitScenario> units_;
    std::optional<AdReward> reward_;
    AdPlayerScenario player_;
};

}  // namespace platform
