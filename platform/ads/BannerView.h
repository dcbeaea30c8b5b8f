#pragma once

#include <memory>
#include <string>

#include "platform/ads/MobileAds.h"
#include "platform/core/Error.h"
#include "platform/ui/View.h"

namespace platform {

class BannerView;
class Label;
class ViewController;

// What a banner view reports, on a later turn of the main run loop.
class BannerViewDelegate {
public:
    virtual ~BannerViewDelegate() = default;
    virtual void bannerViewDidReceiveAd(BannerView& /*banner*/) {}
    virtual void bannerViewDidFailToReceiveAd(BannerView& /*banner*/, const Error& /*error*/) {}
};

// A banner advert: a view that loads one advert for its unit id and shows it ("Test ad", the unit
// id and its size on a coloured strip). Its height is its own (the size's, or the network's choice
// for the adaptive sizes); its width is the size's unless constraints give one. The delegate is
// held weakly: a banner whose delegate is gone reports nothing. Main thread only.
class BannerView : public View {
public:
    explicit BannerView(AdSize size);

    AdSize adSize() const { return adSize_; }
    const std::string& adUnitId() const { return adUnitId_; }
    void setAdUnitId(std::string id) { adUnitId_ = std::move(id); }
    std::shared_ptr<ViewController> rootViewController() const { return rootViewController_.lock(); }
    void setRootViewController(const std::shared_ptr<ViewController>& controller) { rootViewController_ = controller; }
    std::shared_ptr<BannerViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<BannerViewDelegate> delegate) { delegate_ = std::move(delegate); }

    // Asks the network for an advert; exactly one report follows (unless the banner or its
    // delegate is gone by then).
    void load(const AdRequest& request);
    bool hasAd() const { return hasAd_; }

    std::optional<Size> intrinsicContentSize() const override;
    void layoutSubviews() override;

private:
    AdSize adSize_;
    std::string adUnitId_;
    std::weak_ptr<ViewController> rootViewController_;
    std::weak_ptr<BannerViewDelegate> delegate_;
    std::shared_ptr<Label> label_;
    bool hasAd_ = false;
};

}  // namespace platform
