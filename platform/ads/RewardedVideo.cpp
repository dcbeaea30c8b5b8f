/*
 * Drives the process's single rewarded video. Each load bumps a generation counter so that only
 * the latest outcome reaches the delegate, and presenting hands the reward and close callbacks to
 * the network's full-screen advert.
 */
#include "platform/ads/RewardedVideo.h"

#include "platform/ads/SimulatedAdNetwork.h"
#include "platform/core/Process.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/ViewController.h"

namespace platform {

RewardedVideo& RewardedVideo::shared() {
    static RewardedVideo* video = [] {
        // A process reset replaces the state with a fresh default object; the instance itself is
        // never deleted.
        registerProcessReset([] { *video = RewardedVideo(); });
        return new RewardedVideo();
    }();
    return *video;
}

void RewardedVideo::loadRequest(const AdRequest& request, const std::string& adUnitId) {
    auto& network = SimulatedAdNetwork::shared();
    network.record("RewardedVideo.load", Json{{"unitId", adUnitId}, {"request", request.description()}});
    adUnitId_ = adUnitId;
    ready_ = false;
    // Example: loads A and B get generations 1 and 2. When A's outcome arrives, generation_ is 2,
    // so A is dropped.
    const unsigned generation = ++generation_;
    network.scheduleLoad(adUnitId, [generation](std::optional<Error> error) {
        auto& self = shared();
        if (generation != self.generation_) return;  // a newer load took its place
        self.ready_ = !error;
        auto delegate = self.delegate();
        if (!delegate) return;
        if (error) {
            delegate->rewardedVideoDidFailToLoad(self, *error);
        } else {
            delegate->rewardedVideoDidReceiveAd(self);
        }
    });
}

void RewardedVideo::presentFromRootViewController(const std::shared_ptr<ViewController>& controller) {
    auto& network = SimulatedAdNetwork::shared();
    network.record("RewardedVideo.present", Json{{"unitId", adUnitId_}, {"ready", ready_}});
    if (!ready_) return;
    const auto rewarded = [] {
        // The reward is read from the network when the video ends, and it is reported on a later
        // run-loop turn.
        dispatchMainAsync([reward = SimulatedAdNetwork::shared().reward()] {
            if (auto delegate = shared().delegate()) delegate->rewardedVideoDidRewardUser(shared(), reward);
        });
    };
    const auto closed = [] {
        if (auto delegate = shared().delegate()) delegate->rewardedVideoDidClose(shared());
    };
    // The video stays ready when the network refuses the presentation.
    if (network.present(controller, adUnitId_, true, rewarded, closed)) ready_ = false;
}

}  // namespace platform
