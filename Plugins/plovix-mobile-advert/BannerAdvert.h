#pragma once

#include <memory>
#include <string>

#include "Plugins/plovix-mobile-advert/CommandPromise.h"
#include "platform/ads/BannerView.h"

namespace platform {
class View;
class ViewController;
}  // namespace platform

// One banner advert of the advert plugin: loads as it is made and answers the create command with
// the outcome; show puts it at the bottom of a view, pinned to the view's safe area, and hide takes
// it away, each answering at once ("banner is busy" while the load runs). A load failure also
// writes the network's description to standard output. The banner view receives reports only
// while this object lives (its delegate is held weakly). Main thread only; no locks.
class BannerAdvert : public platform::BannerViewDelegate, public std::enable_shared_from_this<BannerAdvert> {
public:
    using Promise = std::shared_ptr<CommandPromise>;

    // Made with its load started; answers nothing yet.
    static std::shared_ptr<BannerAdvert> create(const platform::AdRequest& request,
                                                const std::shared_ptr<platform::ViewController>& rootViewController,
                                                Promise promise, const std::string& unitId, const std::string& sizeName);
    // The size for a page's size name (exact, case-sensitive); any other name: the portrait adaptive size.
    static platform::AdSize adSizeForName(const std::string& sizeName);

    void show(const std::shared_ptr<platform::View>& view, const Promise& promise);
    void hide(const Promise& promise);

    const std::shared_ptr<platform::BannerView>& banner() const { return banner_; }
    const Promise& promise() const { return promise_; }

    // ---- BannerViewDelegate
    void bannerViewDidReceiveAd(platform::BannerView& banner) override;
    void bannerViewDidFailToReceiveAd(platform::BannerView& banner, const platform::Error& error) override;

private:
    // Only create() makes one: the key's type is private.
    struct CreateKey {
        explicit CreateKey() = default;
    };

public:
    BannerAdvert(CreateKey, platform::AdSize size);

private:
    std::shared_ptr<platform::BannerView> banner_;
    Promise promise_;
};
