#pragma once

#include <memory>
#include <string>

#include "Plugins/plovix-mobile-advert/BannerAdvert.h"
#include "Plugins/plovix-mobile-advert/CommandPromise.h"
#include "Plugins/plovix-mobile-advert/InterstitialAdvert.h"
#include "Plugins/plovix-mobile-advert/UserConsent.h"
#include "Plugins/plovix-mobile-advert/VideoAdvert.h"
#include "platform/ads/MobileAds.h"
#include "shell/BRSPlugin.h"

// The advert plugin: the page's ten advertising actions over the ads SDK and the ad-consent SDK.
// Each action answers through one CommandPromise, at once for argument errors and otherwise when
// the advert or consent object learns the outcome. Arguments are texts (anything else, and a
// missing one, counts as ""); a flag is true only for the text "true". An action on an object
// that does not exist yet answers nothing. Adverts, their pending promises and the consent state
// survive a reload of the page. Main thread only; no locks.
class PlovixAd : public BRSPlugin {
public:
    static constexpr const char* kClassName = "PlovixAd";
    // The application id that test mode uses in place of the page's.
    static constexpr const char* kSampleApplicationId = platform::MobileAds::kSampleApplicationId;

    // Releases the four objects in field order; nothing is answered or taken off the screen.
    ~PlovixAd() override;

    const ActionTable& actionTable() const override;

    const std::shared_ptr<BannerAdvert>& bannerAD() const { return bannerAD_; }
    void setBannerAD(std::shared_ptr<BannerAdvert> advert) { bannerAD_ = std::move(advert); }
    const std::shared_ptr<InterstitialAdvert>& interstitialAD() const { return interstitialAD_; }
    void setInterstitialAD(std::shared_ptr<InterstitialAdvert> advert) { interstitialAD_ = std::move(advert); }
    const std::shared_ptr<VideoAdvert>& videoAD() const { return videoAD_; }
    void setVideoAD(std::shared_ptr<VideoAdvert> advert) { videoAD_ = std::move(advert); }
    const std::shared_ptr<UserConsent>& userConsent() const { return userConsent_; }
    void setUserConsent(std::shared_ptr<UserConsent> consent) { userConsent_ = std::move(consent); }

    // The device's advertising identifier (upper-case UUID text), "" when ad tracking is off.
    std::string advertisingId() const;
    // A new request: in test mode with this device as the test device; with "npa" = "1" when the
    // consent status is non-personalised.
    std::shared_ptr<platform::AdRequest> createRequest(bool test) const;

    // ---- page actions
    void CreateBannerAdvert(const BRSInvokedUrlCommand& command);
    void ShowBannerAdvert(const BRSInvokedUrlCommand& command);
    void HideBannerAdvert(const BRSInvokedUrlCommand& command);
    void CreateInterstitialAdvert(const BRSInvokedUrlCommand& command);
    void ShowInterstitialAdvert(const BRSInvokedUrlCommand& command);
    void CreateVideoAdvert(const BRSInvokedUrlCommand& command);
    void ShowVideoAdvert(const BRSInvokedUrlCommand& command);
    void SetUserPersonalisation(const BRSInvokedUrlCommand& command);
    void Configure(const BRSInvokedUrlCommand& command);
    void RequestConsent(const BRSInvokedUrlCommand& command);

private:
    // The command's promise; nullptr when there is no callback id or no command delegate (the
    // action then ends without effect).
    std::shared_ptr<CommandPromise> promiseFor(const BRSInvokedUrlCommand& command) const;
    // CreateInterstitialAdvert and CreateVideoAdvert (unit id, test flag), and their Show actions.
    template <typename Advert>
    void createFullScreenAdvert(const BRSInvokedUrlCommand& command, std::shared_ptr<Advert>& field);
    template <typename Advert>
    void showFullScreenAdvert(const BRSInvokedUrlCommand& command, const std::shared_ptr<Advert>& advert);

    std::shared_ptr<BannerAdvert> bannerAD_;
    std::shared_ptr<InterstitialAdvert> interstitialAD_;
    std::shared_ptr<VideoAdvert> videoAD_;
    std::shared_ptr<UserConsent> userConsent_;
};
