/*
 * Builds a banner advert, starts its load at once and answers the create command when the network
 * reports the outcome; show and hide then place or remove the banner view in a page's view. The
 * pending create promise is the one piece of shared state: while it is set, show and hide refuse
 * with "banner is busy", and each delegate report empties it before answering, so a second report
 * answers nothing.
 */
#include "Plugins/plovix-mobile-advert/BannerAdvert.h"

#include <cstdio>

#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

platform::AdSize BannerAdvert::adSizeForName(const std::string& sizeName) {
    if (sizeName == "portrait") return platform::kAdSizeAdaptivePortrait;
    if (sizeName == "landscape") return platform::kAdSizeAdaptiveLandscape;
    if (sizeName == "standard") return platform::kAdSizeBanner;
    if (sizeName == "large") return platform::kAdSizeLargeBanner;
    if (sizeName == "medium") return platform::kAdSizeMediumRectangle;
    if (sizeName == "full") return platform::kAdSizeFullBanner;
    if (sizeName == "leaderboard") return platform::kAdSizeLeaderboard;
    // Any name that does not match exactly falls back to the portrait adaptive size, including a
    // different case such as "Portrait".
    return platform::kAdSizeAdaptivePortrait;
}

BannerAdvert::BannerAdvert(CreateKey, platform::AdSize size) : banner_(std::make_shared<platform::BannerView>(size)) {}

std::shared_ptr<BannerAdvert> BannerAdvert::create(const platform::AdRequest& request,
                                                   const std::shared_ptr<platform::ViewController>& rootViewController,
                                                   Promise promise, const std::string& unitId,
                                                   const std::string& sizeName) {
    auto advert = std::make_shared<BannerAdvert>(CreateKey(), adSizeForName(sizeName));
    advert->promise_ = std::move(promise);
    advert->banner_->setRootViewController(rootViewController);
    // The advert passes itself as the delegate, which the view holds weakly, so the returned
    // pointer must be kept (PlovixAd stores it) for the load's outcome to arrive.
    advert->banner_->setDelegate(advert);
    advert->banner_->setAdUnitId(unitId);
    advert->banner_->load(request);  // the delegate is set: no outcome is missed
    return advert;
}

void BannerAdvert::show(const std::shared_ptr<platform::View>& view, const Promise& promise) {
    if (promise_) {
        promise->reject("banner is busy");
        return;
    }
    // Autoresizing is turned off so that the three anchors below alone place the banner: the full
    // width of the safe area, along its bottom.
    banner_->setTranslatesAutoresizingMaskIntoConstraints(false);
    view->addSubview(banner_);
    auto guide = view->safeAreaLayoutGuide();
    platform::LayoutConstraint::activateConstraints({
        guide->leftAnchor().constraintEqualToAnchor(banner_->leftAnchor()),
        guide->rightAnchor().constraintEqualToAnchor(banner_->rightAnchor()),
        guide->bottomAnchor().constraintEqualToAnchor(banner_->bottomAnchor()),
    });
    promise->resolve("Banner advert did show");
}

void BannerAdvert::hide(const Promise& promise) {
    if (promise_) {
        promise->reject("banner is busy");
        return;
    }
    banner_->removeFromSuperview();
    promise->resolve("Banner Advert hidden");
}

void BannerAdvert::bannerViewDidReceiveAd(platform::BannerView&) {
    if (!promise_) return;
    // The field is emptied before the answer goes out, so from then on show and hide stop
    // refusing.
    const auto promise = std::move(promise_);
    promise_.reset();
    promise->resolve("Banner advert did load");
}

void BannerAdvert::bannerViewDidFailToReceiveAd(platform::BannerView&, const platform::Error& error) {
    // The error text is printed even when no promise waits, while the page gets only a fixed
    // message.
    std::fwrite(error.description.data(), 1, error.description.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    if (!promise_) return;
    const auto promise = std::move(promise_);
    promise_.reset();
    promise->reject("Banner advert failed to load");
}
