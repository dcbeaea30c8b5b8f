/*
 * Dispatches the page's advert actions by name to member functions. Each one first builds a
 * CommandPromise from the command and stops silently when it cannot. The create actions check
 * their text arguments in order, build an ad request that reflects test mode and the stored
 * consent status, and replace the stored advert with a new one that answers once it has loaded.
 * The show and hide actions act on the stored advert. Configure starts the ads SDK and makes the
 * consent object that later requests and consent actions read.
 */
#include "Plugins/plovix-mobile-advert/PlovixAd.h"

#include "platform/consent/ConsentInformation.h"
#include "platform/ui/SimulatedDevice.h"
#include "platform/ui/ViewController.h"
#include "shell/BRSCommandDelegate.h"
#include "shell/BRSInvokedUrlCommand.h"

PlovixAd::~PlovixAd() {
    bannerAD_.reset();
    interstitialAD_.reset();
    videoAD_.reset();
    userConsent_.reset();
}

const BRSPlugin::ActionTable& PlovixAd::actionTable() const {
    // The table is built once on first use and shared by every instance; its keys are the action
    // names the page sends.
    static const ActionTable table{
        action("CreateBannerAdvert", &PlovixAd::CreateBannerAdvert),
        action("ShowBannerAdvert", &PlovixAd::ShowBannerAdvert),
        action("HideBannerAdvert", &PlovixAd::HideBannerAdvert),
        action("CreateInterstitialAdvert", &PlovixAd::CreateInterstitialAdvert),
        action("ShowInterstitialAdvert", &PlovixAd::ShowInterstitialAdvert),
        action("CreateVideoAdvert", &PlovixAd::CreateVideoAdvert),
        action("ShowVideoAdvert", &PlovixAd::ShowVideoAdvert),
        action("SetUserPersonalisation", &PlovixAd::SetUserPersonalisation),
        action("Configure", &PlovixAd::Configure),
        action("RequestConsent", &PlovixAd::RequestConsent),
    };
    return table;
}

std::string PlovixAd::advertisingId() const {
    const auto& device = platform::SimulatedDevice::shared();
    return device.isAdvertisingTrackingEnabled() ? device.advertisingIdentifier() : "";
}

std::shared_ptr<platform::AdRequest> PlovixAd::createRequest(bool test) const {
    auto request = platform::AdRequest::request();
    // The listed test device is whatever advertisingId returns for this device.
    if (test) request->setTestDevices({advertisingId()});
    // A request gets no extras unless Configure has made the consent object and its status is
    // non-personalised; an unknown status gets a plain request.
    if (userConsent_ && userConsent_->status() == platform::ConsentStatusNonPersonalized) {
        auto extras = std::make_shared<platform::AdNetworkExtras>();
        extras->setAdditionalParameters(platform::Json{{"npa", "1"}});
        request->registerAdNetworkExtras(std::move(extras));
    }
    return request;
}

std::shared_ptr<CommandPromise> PlovixAd::promiseFor(const BRSInvokedUrlCommand& command) const {
    auto delegate = commandDelegate();
    if (!command.callbackId() || !delegate) return nullptr;
    return std::make_shared<CommandPromise>(*command.callbackId(), std::move(delegate));
}

void PlovixAd::Configure(const BRSInvokedUrlCommand& command) {
    auto promise = promiseFor(command);
    if (!promise) return;
    std::string applicationId = command.textArgumentAtIndex(0);
    const std::string publisherId = command.textArgumentAtIndex(1);
    const std::string privacyUrl = command.textArgumentAtIndex(2);
    const bool adFree = command.flagArgumentAtIndex(3);
    const std::string consentMode = command.textArgumentAtIndex(4);
    const bool test = command.flagArgumentAtIndex(5);
    // The checks run in order, so only the first empty argument is reported: with both the
    // publisher ID and the privacy URL empty, the answer is "Publisher ID not specified".
    if (applicationId.empty()) return promise->reject("Application ID not specified");
    if (publisherId.empty()) return promise->reject("Publisher ID not specified");
    if (privacyUrl.empty()) return promise->reject("Privacy URL not specified");
    // Test mode swaps the id only after the checks, so the page must still pass a non-empty
    // application ID.
    if (test) applicationId = kSampleApplicationId;
    platform::MobileAds::startWithApplicationId(applicationId);
    // A repeated Configure replaces the consent object; the earlier one lives on while its own
    // callbacks hold it and may still answer its earlier promise.
    userConsent_ = std::make_shared<UserConsent>();
    userConsent_->configure(publisherId, privacyUrl, adFree, consentMode, std::move(promise), sharedAs<BRSPlugin>());
}

void PlovixAd::RequestConsent(const BRSInvokedUrlCommand& command) {
    auto promise = promiseFor(command);
    if (!promise || !userConsent_) return;
    // The region flag is passed as true, so every successful answer from this form ends in
    // "_true".
    userConsent_->showConsentForm(std::move(promise), sharedAs<BRSPlugin>(), true);
}

void PlovixAd::SetUserPersonalisation(const BRSInvokedUrlCommand& command) {
    auto promise = promiseFor(command);
    if (!promise) return;
    const std::string word = command.textArgumentAtIndex(0);
    // Before Configure the argument is read, but the command gets no answer.
    if (!userConsent_) return;
    userConsent_->setPersonalisation(word, promise);
}

void PlovixAd::CreateBannerAdvert(const BRSInvokedUrlCommand& command) {
    auto promise = promiseFor(command);
    if (!promise) return;
    const std::string unitId = command.textArgumentAtIndex(0);
    const std::string sizeName = command.textArgumentAtIndex(1);
    const bool test = command.flagArgumentAtIndex(2);
    if (unitId.empty()) return promise->reject("Unit ID not specified");
    // These two checks answer at once; a missing view controller below ends the action with no
    // answer and leaves the earlier banner in place.
    if (sizeName.empty()) return promise->reject("Ad size not specified");
    const auto request = createRequest(test);
    auto controller = viewController();
    if (!controller) return;
    auto banner = BannerAdvert::create(*request, controller, std::move(promise), unitId, sizeName);
    bannerAD_ = std::move(banner);  // the new one loads before the earlier one goes
}

void PlovixAd::ShowBannerAdvert(const BRSInvokedUrlCommand& command) {
    auto promise = promiseFor(command);
    if (!promise || !bannerAD_) return;
    auto controller = viewController();
    if (!controller) return;
    bannerAD_->show(controller->view(), promise);
}

void PlovixAd::HideBannerAdvert(const BRSInvokedUrlCommand& command) {
    auto promise = promiseFor(command);
    if (!promise || !bannerAD_) return;
    bannerAD_->hide(promise);
}

// Advert must offer create(request, promise, unitId) returning a shared pointer; argument 0 is the
// unit id and argument 1 is the test flag.
template <typename Advert>
void PlovixAd::createFullScreenAdvert(const BRSInvokedUrlCommand& command, std::shared_ptr<Advert>& field) {
    auto promise = promiseFor(command);
    if (!promise) return;
    const std::string unitId = command.textArgumentAtIndex(0);
    const bool test = command.flagArgumentAtIndex(1);
    if (unitId.empty()) return promise->reject("Unit ID not specified");
    auto advert = Advert::create(*createRequest(test), std::move(promise), unitId);
    field = std::move(advert);  // the new one loads before the earlier one goes
}

template <typename Advert>
void PlovixAd::showFullScreenAdvert(const BRSInvokedUrlCommand& command, const std::shared_ptr<Advert>& advert) {
    auto promise = promiseFor(command);
    // With no advert created yet, or no view controller, the command gets no answer.
    if (!promise || !advert) return;
    auto controller = viewController();
    if (!controller) return;
    advert->show(controller, promise);
}

void PlovixAd::CreateInterstitialAdvert(const BRSInvokedUrlCommand& command) {
    createFullScreenAdvert(command, interstitialAD_);
}

void PlovixAd::ShowInterstitialAdvert(const BRSInvokedUrlCommand& command) {
    showFullScreenAdvert(command, interstitialAD_);
}

void PlovixAd::CreateVideoAdvert(const BRSInvokedUrlCommand& command) { createFullScreenAdvert(command, videoAD_); }

void PlovixAd::ShowVideoAdvert(const BRSInvokedUrlCommand& command) { showFullScreenAdvert(command, videoAD_); }
