#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Plugins/plovix-mobile-advert/CommandPromise.h"
#include "platform/ads/RewardedVideo.h"

namespace platform {
class ViewController;
}

// The rewarded video of the advert plugin over the process's one rewarded video: loads as it is
// made and answers the create command ("Video advert did load" / "Video ad failed to load"); show
// has the network present it, keeps the reward granted meanwhile and, at the close, answers the
// show command with the reward as the text ["type","amount"] or rejects "close with no reward".
// While a promise is pending, show answers "video is busy".
//
// The shared video reports to the newest VideoAdvert, whichever command its reports belong to, so
// the pending promise keeps its phase: load outcomes answer only a loading promise, and rewards
// and closes count only for a showing one; anything else is ignored. Main thread only; no locks.
class VideoAdvert : public platform::RewardedVideoDelegate, public std::enable_shared_from_this<VideoAdvert> {
public:
    using Promise = std::shared_ptr<CommandPromise>;
    enum class Phase { Loading, Showing };

    static std::shared_ptr<VideoAdvert> create(const platform::AdRequest& request, Promise promise,
                                               const std::string& unitId);

    void show(const std::shared_ptr<platform::ViewController>& controller, const Promise& promise);

    // ["type","amount"]: the type with each double quote escaped, the amount as its decimal text.
    static std::string rewardText(const platform::AdReward& reward);

    const Promise& promise() const { return promise_; }
    Phase phase() const { return phase_; }
    const std::optional<platform::AdReward>& reward() const { return reward_; }

    // ---- RewardedVideoDelegate
    void rewardedVideoDidReceiveAd(platform::RewardedVideo& video) override;
    void rewardedVideoDidFailToLoad(platform::RewardedVideo& video, const platform::Error& error) override;
    void rewardedVideoDidRewardUser(platform::RewardedVideo& video, const platform::AdReward& reward) override;
    void rewardedVideoDidClose(platform::RewardedVideo& video) override;

private:
    // Only create() makes one: the key's type is private.
    struct CreateKey {
        explicit CreateKey() = default;
    };

public:
    VideoAdvert(CreateKey, Promise promise) : promise_(std::move(promise)) {}

private:
    Promise promise_;
    Phase phase_ = Phase::Loading;
    std::optional<platform::AdReward> reward_;
};
