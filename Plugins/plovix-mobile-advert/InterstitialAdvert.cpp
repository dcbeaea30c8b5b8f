/*
 * Creates an interstitial with its load under way and sends every report through settle, which
 * answers and clears the one pending promise. Show makes the caller's promise the pending one, so
 * the dismissal answers it.
 */
#include "Plugins/plovix-mobile-advert/InterstitialAdvert.h"

#include "platform/ui/ViewController.h"

// The create promise is pending from construction, so show refuses until the load reports.
InterstitialAdvert::InterstitialAdvert(CreateKey, Promise promise, const std::string& unitId)
    : interstitial_(std::make_shared<platform::Interstitial>(unitId)), promise_(std::move(promise)) {}

std::shared_ptr<InterstitialAdvert> InterstitialAdvert::create(const platform::AdRequest& request, Promise promise,
                                                               const std::string& unitId) {
    auto advert = std::make_shared<InterstitialAdvert>(CreateKey(), std::move(promise), unitId);
    advert->interstitial_->setDelegate(advert);
    advert->interstitial_->load(request);
    return advert;
}

void InterstitialAdvert::show(const std::shared_ptr<platform::ViewController>& controller, const Promise& promise) {
    if (promise_) {
        promise->reject("interstitial is busy");
        return;
    }
    promise_ = promise;
    interstitial_->presentFromRootViewController(controller);  // answered at the dismissal
}

void InterstitialAdvert::settle(const std::string& text, bool ok) {
    if (!promise_) return;
    // Because the promise is taken out first, a report with nothing pending, such as a second
    // dismissal, answers nothing.
    const auto promise = std::move(promise_);
    promise_.reset();
    if (ok) {
        promise->resolve(text);
    } else {
        promise->reject(text);
    }
}

void InterstitialAdvert::interstitialDidReceiveAd(platform::Interstitial&) { settle("Interstitial did load", true); }

void InterstitialAdvert::interstitialDidFailToReceiveAd(platform::Interstitial&, const platform::Error& error) {
    // On failure the page gets the network's own description, not a fixed text.
    settle(error.description, false);
}

void InterstitialAdvert::interstitialDidDismissScreen(platform::Interstitial&) { settle("Interstitial did hide", true); }
