/*
 * Keeps the player's ad-consent status and answers the page with it as a word plus "_true" or
 * "_false", for whether the request location is in the consent region or unknown. configure asks
 * the consent SDK for fresh information and either answers directly or falls through to
 * showConsentForm, which loads and presents the SDK's form and reads the status back once the form
 * is dismissed. setPersonalisation sets the status from a word the page sends. The stored status
 * is what PlovixAd::createRequest reads.
 */
#include "Plugins/plovix-mobile-advert/UserConsent.h"

#include "platform/consent/ConsentForm.h"
#include "platform/consent/ConsentInformation.h"
#include "platform/core/Url.h"
#include "platform/ui/ViewController.h"
#include "shell/BRSPlugin.h"

using platform::ConsentInformation;

std::string UserConsent::wordForStatus(platform::ConsentStatus status) {
    switch (status) {
        case platform::ConsentStatusPersonalized: return "PERSONALIZED";
        case platform::ConsentStatusNonPersonalized: return "NON_PERSONALIZED";
        case platform::ConsentStatusUnknown: break;
    }
    return "UNKNOWN";
}

void UserConsent::configure(const std::string& publisherId, const std::string& privacyURL, bool allowFreeOption,
                            const std::string& consentMode, Promise promise, std::shared_ptr<BRSPlugin> plugin) {
    privacyURL_ = privacyURL;
    allowFreeOption_ = allowFreeOption;
    const bool always = consentMode == "always";
    // The callback holds the consent object, the promise and the plugin, so all three outlive the
    // update request.
    ConsentInformation::shared().requestConsentInfoUpdate(
        {publisherId}, [self = shared_from_this(), promise = std::move(promise), always, consentMode,
                        plugin = std::move(plugin)](std::optional<platform::Error> error) {
            if (error) {
                self->status_ = platform::ConsentStatusUnknown;
                promise->reject(error->description);
                return;
            }
            auto& information = ConsentInformation::shared();
            const bool region = information.isRequestLocationInRegionOrUnknown();
            self->status_ = information.consentStatus();
            // Outside the region, unless the mode is "always", the SDK's status is overridden:
            // there the mode "" answers "PERSONALIZED_false".
            if (!region && !always) self->status_ = platform::ConsentStatusPersonalized;
            if (self->status_ == platform::ConsentStatusPersonalized ||
                self->status_ == platform::ConsentStatusNonPersonalized) {
                reportStatus(promise, wordForStatus(self->status_), region);
            } else if (consentMode == "never") {
                reportStatus(promise, "UNKNOWN", region);
            } else {
                self->showConsentForm(promise, plugin, region);
            }
        });
}

void UserConsent::reportStatus(const Promise& promise, const std::string& word, bool region) {
    promise->resolve(word + "_" + (region ? "true" : "false"));
}

void UserConsent::setPersonalisation(const std::string& word, const Promise& promise) {
    if (word == "PERSONALIZED") {
        status_ = platform::ConsentStatusPersonalized;
        promise->resolve("PERSONALIZED");
    } else if (word == "NON_PERSONALIZED") {
        status_ = platform::ConsentStatusNonPersonalized;
        promise->resolve("NON_PERSONALIZED");
    } else if (word == "UNKNOWN" || word == "AD_FREE") {
        status_ = platform::ConsentStatusUnknown;
        promise->resolve("UNKNOWN");
    } else {
        status_ = platform::ConsentStatusUnknown;
        promise->reject(kInvalidStatusType);
    }
}

void UserConsent::showConsentForm(Promise promise, std::shared_ptr<BRSPlugin> plugin, bool region) {
    // The privacy URL is unset until configure runs; if it is unset or cannot be parsed, no form
    // is built and the promise is rejected.
    const auto url = privacyURL_ ? platform::Url::parse(*privacyURL_) : std::nullopt;
    auto form = url ? platform::ConsentForm::withPrivacyPolicyUrl(*url) : nullptr;
    if (!form) {
        promise->reject(kInvalidPrivacyUrl);
        return;
    }
    form->setShouldOfferPersonalizedAds(true);
    form->setShouldOfferNonPersonalizedAds(true);
    form->setShouldOfferAdFree(allowFreeOption_);
    // The form is captured so that it stays alive until its load completes.
    form->load([promise, form, plugin, self = shared_from_this(), region](std::optional<platform::Error> error) {
        if (error) {
            promise->reject(error->description);
            return;
        }
        auto controller = plugin ? plugin->viewController() : nullptr;
        if (!controller) return;  // nowhere to show the form: no answer
        form->presentFromViewController(
            controller, [promise, self, region](std::optional<platform::Error> dismissError, bool userPrefersAdFree) {
                if (dismissError) {
                    promise->reject(dismissError->description);
                } else if (userPrefersAdFree) {
                    // Choosing the ad-free option leaves the stored status as it was and answers
                    // "UNKNOWN".
                    reportStatus(promise, "UNKNOWN", region);
                } else {
                    self->status_ = ConsentInformation::shared().consentStatus();
                    reportStatus(promise, wordForStatus(self->status_), region);
                }
            });
    });
}
