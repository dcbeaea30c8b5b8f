/*
 * Wraps the process's single rewarded video for one pair of page commands. create makes the object
 * in the Loading phase with the create promise, takes over the shared video's delegate and starts
 * a load, and the load outcome answers that promise. show stores a second promise, switches to the
 * Showing phase and presents the video. Rewards reported while showing are kept until the close,
 * which answers the show promise. Each answering callback moves the promise out and clears
 * promise_ before answering, so a repeated report finds no promise and is ignored.
 */
#include "Plugins/plovix-mobile-advert/VideoAdvert.h"

#include "platform/ui/ViewController.h"

std::shared_ptr<VideoAdvert> VideoAdvert::create(const platform::AdRequest& request, Promise promise,
                                                 const std::string& unitId) {
    // CreateKey is private, so only this function can call the public constructor. promise_ starts
    // as the create promise and phase_ starts as Loading.
    auto advert = std::make_shared<VideoAdvert>(CreateKey(), std::move(promise));
    auto& video = platform::RewardedVideo::shared();
    video.setDelegate(advert);  // an earlier VideoAdvert stops receiving the reports
    video.loadRequest(request, unitId);
    return advert;
}

void VideoAdvert::show(const std::shared_ptr<platform::ViewController>& controller, const Promise& promise) {
    // A create promise whose load has not reported yet also counts as pending, so show is refused
    // until the load is answered.
    if (promise_) {
        promise->reject("video is busy");
        return;
    }
    promise_ = promise;
    phase_ = Phase::Showing;
    reward_.reset();  // no reward of an earlier presentation counts for this one
    platform::RewardedVideo::shared().presentFromRootViewController(controller);  // answered at the close
}

std::string VideoAdvert::rewardText(const platform::AdReward& reward) {
    std::string text = "[\"";
    for (char c : reward.type) {
        // Only double quotes are escaped: a type of a"b is written as "a\"b" inside the brackets.
        if (c == '"') text += '\\';
        text += c;
    }
    text += "\",\"";
    text += reward.amount.description();
    text += "\"]";
    return text;
}

void VideoAdvert::rewardedVideoDidReceiveAd(platform::RewardedVideo&) {
    if (!promise_ || phase_ != Phase::Loading) return;
    // After promise_ is cleared, show sees no pending promise and accepts a new one.
    const auto promise = std::move(promise_);
    promise_.reset();
    promise->resolve("Video advert did load");
}

void VideoAdvert::rewardedVideoDidFailToLoad(platform::RewardedVideo&, const platform::Error&) {
    if (!promise_ || phase_ != Phase::Loading) return;
    const auto promise = std::move(promise_);
    promise_.reset();
    promise->reject("Video ad failed to load");
}

void VideoAdvert::rewardedVideoDidRewardUser(platform::RewardedVideo&, const platform::AdReward& reward) {
    if (!promise_ || phase_ != Phase::Showing) return;
    // A later reward in the same presentation replaces an earlier one; only the last reward is
    // reported at the close.
    reward_ = reward;
}

void VideoAdvert::rewardedVideoDidClose(platform::RewardedVideo&) {
    if (!promise_ || phase_ != Phase::Showing) return;
    const auto promise = std::move(promise_);
    promise_.reset();
    // The kept reward is taken out and cleared, so the next presentation starts with none.
    const auto reward = std::move(reward_);
    reward_.reset();
    if (reward) {
        promise->resolve(rewardText(*reward));
    } else {
        promise->reject("close with no reward");
    }
}
