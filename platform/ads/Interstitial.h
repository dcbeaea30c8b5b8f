#pragma once

#include <memory>
#include <string>

#include "platform/ads/MobileAds.h"
#include "platform/core/Error.h"

namespace platform {

class Interstitial;
class ViewController;

// What an interstitial reports, on a later turn of the main run loop.
class InterstitialDelegate {
public:
    virtual ~InterstitialDelegate() = default;
    virtual void interstitialDidReceiveAd(Interstitial& /*ad*/) {}
    virtual void interstitialDidFailToReceiveAd(Interstitial& /*ad*/, const Error& /*error*/) {}
    virtual void interstitialDidDismissScreen(Interstitial& /*ad*/) {}
};

// A full-screen advert for one unit id. It is good for one presentation: once shown it counts as
// not ready. Presenting one that is not ready does nothing and reports nothing; so does a
// presentation that the platform refuses (the controller already presents another). The shown
// advert closes by itself after the network's time or when the user closes it, and then the
// dismissal is reported. The delegate is held weakly; an interstitial that is gone reports
// nothing. Main thread only.
class Interstitial : public std::enable_shared_from_this<Interstitial> {
public:
    explicit Interstitial(std::string adUnitId) : adUnitId_(std::move(adUnitId)) {}

    const std::string& adUnitId() const { return adUnitId_; }
    std::shared_ptr<InterstitialDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<InterstitialDelegate> delegate) { delegate_ = std::move(delegate); }

    void load(const AdRequest& request);
    bool isReady() const { return ready_; }
    bool hasBeenUsed() const { return used_; }
    void presentFromRootViewController(const std::shared_ptr<ViewController>& controller);

private:
    std::string adUnitId_;
    std::weak_ptr<InterstitialDelegate> delegate_;
    bool ready_ = false;
    bool used_ = false;
};

}  // namespace platform
