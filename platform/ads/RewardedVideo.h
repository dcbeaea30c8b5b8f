#pragma once

#include <memory>
#include <string>

#include "platform/ads/DecimalNumber.h"
#include "platform/ads/MobileAds.h"
#include "platform/core/Error.h"

namespace platform {

class RewardedVideo;
class ViewController;

// What the network grants for a watched video.
struct AdReward {
    std::string type;
    DecimalNumber amount;
    bool operator==(const AdReward&) const = default;
};

// What the rewarded video reports, on a later turn of the main run loop, to the delegate it has
// at that moment.
class RewardedVideoDelegate {
public:
    virtual ~RewardedVideoDelegate() = default;
    virtual void rewardedVideoDidReceiveAd(RewardedVideo& /*video*/) {}
    virtual void rewardedVideoDidFailToLoad(RewardedVideo& /*video*/, const Error& /*error*/) {}
    virtual void rewardedVideoDidRewardUser(RewardedVideo& /*video*/, const AdReward& /*reward*/) {}
    virtual void rewardedVideoDidClose(RewardedVideo& /*video*/) {}
};

// The one rewarded video of the process. A new load supersedes a pending one (the earlier load
// reports nothing). Presenting a video that is not ready does nothing and reports nothing; a shown
// video counts as not ready. While shown it grants the reward (when the user watches it to the
// end) before it reports the close. One delegate at a time, held weakly. Main thread only.
class RewardedVideo {
public:
    static RewardedVideo& shared();

    std::shared_ptr<RewardedVideoDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<RewardedVideoDelegate> delegate) { delegate_ = std::move(delegate); }

    void loadRequest(const AdRequest& request, const std::string& adUnitId);
    bool isReady() const { return ready_; }
    void presentFromRootViewController(const std::shared_ptr<ViewController>& controller);

private:
    RewardedVideo() = default;

    std::weak_ptr<RewardedVideoDelegate> delegate_;
    std::string adUnitId_;
    unsigned generation_ = 0;  // of the latest load
    bool ready_ = false;
};

}  // namespace platform
