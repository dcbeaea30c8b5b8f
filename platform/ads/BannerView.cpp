/*
 * Builds a banner view that sizes itself from its AdSize, asks the simulated network for one
 * advert, and once filled shows a coloured strip with a label naming the unit and the current
 * frame size. The load outcome comes back through a weak pointer, updates the view, and then goes
 * to the delegate if one is still alive. layoutSubviews rewrites the label text each time layout
 * runs.
 */
#include "platform/ads/BannerView.h"

#include <cstdio>

#include "platform/ads/SimulatedAdNetwork.h"
#include "platform/core/Format.h"
#include "platform/ui/Label.h"

namespace platform {
namespace {

// What the adaptive sizes take: 50 points in portrait, 32 in landscape.
double adaptiveHeight(const AdSize& size) { return size.flags == kAdSizeAdaptiveLandscape.flags ? 32 : 50; }

// Formats with %g, so whole numbers keep no decimals: a 320 by 50 size gives "320x50".
std::string sizeText(Size size) {
    char text[64];
    std::snprintf(text, sizeof text, "%gx%g", size.width, size.height);
    return text;
}

}  // namespace

BannerView::BannerView(AdSize size) : adSize_(size) {
    const auto natural = intrinsicContentSize();
    // Adaptive sizes report width -1, meaning no width of their own, so their frame starts 0 wide;
    // other sizes start at their own width.
    setFrame(Rect{0, 0, natural->width < 0 ? 0 : natural->width, natural->height});
}

std::optional<Size> BannerView::intrinsicContentSize() const {
    if (adSize_.isAdaptive()) return Size{-1, adaptiveHeight(adSize_)};
    return Size{adSize_.width, adSize_.height};
}

void BannerView::load(const AdRequest& request) {
    SimulatedAdNetwork::shared().record(
        "BannerView.load", Json{{"unitId", adUnitId_},
                                {"size", Json::array({adSize_.width, adSize_.height, adSize_.flags})},
                                {"request", request.description()}});
    // Only a weak pointer goes into the pending load, so a banner released before the outcome
    // reports nothing. The banner must already be owned by a shared_ptr for shared_from_this.
    const std::weak_ptr<BannerView> weak = std::static_pointer_cast<BannerView>(shared_from_this());
    SimulatedAdNetwork::shared().scheduleLoad(adUnitId_, [weak](std::optional<Error> error) {
        auto self = weak.lock();
        if (!self) return;
        if (!error) {
            self->hasAd_ = true;
            self->setBackgroundColor(Color{0.16, 0.35, 0.75, 1});
            // The label is made on the first fill only; later successful loads reuse it.
            if (!self->label_) {
                self->label_ = std::make_shared<Label>();
                self->label_->setTextColor(Color{1, 1, 1, 1});
                self->label_->setFontSize(13);
                self->label_->setTextAlignment(TextAlignment::Center);
                // The whole text, on two lines where one is too short.
                self->label_->setNumberOfLines(0);
                self->label_->setAdjustsFontSizeToFitWidth(true);
                self->label_->setMinimumScaleFactor(0.5);
                self->addSubview(self->label_);
            }
            self->setNeedsLayout();
        }
        auto delegate = self->delegate();
        if (!delegate) return;
        if (error) {
            delegate->bannerViewDidFailToReceiveAd(*self, *error);
        } else {
            delegate->bannerViewDidReceiveAd(*self);
        }
    });
}

void BannerView::layoutSubviews() {
    if (!label_) return;
    label_->setFrame(bounds());
    label_->setText("Test ad  " + adUnitId_ + "  " + sizeText(frame().size));
}

}  // namespace platform
