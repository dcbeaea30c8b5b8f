#pragma once

#include <memory>
#include <string>

#include "Plugins/plovix-mobile-advert/CommandPromise.h"
#include "platform/ads/Interstitial.h"

namespace platform {
class ViewController;
}

// One interstitial advert of the advert plugin: loads as it is made and answers the create command
// with the outcome (the network's error text on failure); show has the network present it and
// answers "Interstitial did hide" when the player dismisses it. One pending promise serves both
// the load and a presentation; while it is set, show answers "interstitial is busy". The
// interstitial reports only while this object lives. Main thread only; no locks.
class InterstitialAdvert : public platform::InterstitialDelegate, public std::enable_shared_from_this<InterstitialAdvert> {
public:
    using Promise = std::shared_ptr<CommandPromise>;

    static std::shared_ptr<InterstitialAdvert> create(const platform::AdRequest& request, Promise promise,
                                                      const std::string& unitId);

    void show(const std::shared_ptr<platform::ViewController>& controller, const Promise& promise);

    const std::shared_ptr<platform::Interstitial>& interstitial() const { return interstitial_; }
    const Promise& promise() const { return promise_; }

    // ---- InterstitialDelegate
    void interstitialDidReceiveAd(platform::Interstitial& ad) override;
    void interstitialDidFailToReceiveAd(platform::Interstitial& ad, const platform::Error& error) override;
    void interstitialDidDismissScreen(platform::Interstitial& ad) override;

private:
    // Only create() makes one: the key's type is private.
    struct CreateKey {
        explicit CreateKey() = default;
    };

public:
    InterstitialAdvert(CreateKey, Promise promise, const std::string& unitId);

private:
    // Resolves the pending promise, if any, with the text and empties it.
    void settle(const std::string& text, bool ok);

    std::shared_ptr<platform::Interstitial> interstitial_;
    Promise promise_;
};
