/*
 * Loads and presents a one-shot full-screen advert through the simulated network. Outcomes and the
 * dismissal reach it through a weak pointer, so an interstitial that has been released reports
 * nothing.
 */
#include "platform/ads/Interstitial.h"

#include "platform/ads/SimulatedAdNetwork.h"
#include "platform/ui/ViewController.h"

namespace platform {

void Interstitial::load(const AdRequest& request) {
    auto& network = SimulatedAdNetwork::shared();
    network.record("Interstitial.load", Json{{"unitId", adUnitId_}, {"request", request.description()}});
    network.scheduleLoad(adUnitId_, [weak = weak_from_this()](std::optional<Error> error) {
        auto self = weak.lock();
        if (!self) return;
        // A used interstitial stays not ready even after a later successful load.
        self->ready_ = !error && !self->used_;
        auto delegate = self->delegate();
        if (!delegate) return;
        if (error) {
            delegate->interstitialDidFailToReceiveAd(*self, *error);
        } else {
            delegate->interstitialDidReceiveAd(*self);
        }
    });
}

void Interstitial::presentFromRootViewController(const std::shared_ptr<ViewController>& controller) {
    auto& network = SimulatedAdNetwork::shared();
    // The call is recorded before the readiness check, so presentations that do nothing still
    // appear in the call log.
    network.record("Interstitial.present", Json{{"unitId", adUnitId_}, {"ready", ready_}});
    if (!ready_) return;
    const bool shown = network.present(controller, adUnitId_, false, {}, [weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self) return;
        if (auto delegate = self->delegate()) delegate->interstitialDidDismissScreen(*self);
    });
    // The flags change only when the network actually showed the screen; a null or refused
    // controller leaves the interstitial ready.
    if (!shown) return;
    ready_ = false;
    used_ = true;
}

}  // namespace platform
