#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Plugins/plovix-mobile-advert/CommandPromise.h"
#include "platform/consent/ConsentInformation.h"

class BRSPlugin;

// The advert plugin's view of the player's consent to personalised adverts, and the consent flow
// over the ad-consent SDK: an update of the consent information, then, when the player must be
// asked, the SDK's consent form. Answers the page with a status word and, for the flow, "_true"
// or "_false" after the region test. The SDK keeps the player's choice; `status` is the plugin's
// copy (unknown, non-personalised or personalised, numbered as the SDK numbers them), which ad
// requests read.
//
// The completions handed to the SDK hold this object, the promise and the plugin strongly until
// they have run, so a replaced object still finishes its own flow and answers its own promise.
// Main thread only (the SDK calls its completions there); no locks.
class UserConsent : public std::enable_shared_from_this<UserConsent> {
public:
    using Promise = std::shared_ptr<CommandPromise>;

    static constexpr const char* kInvalidPrivacyUrl = "Invalid privacy URL";
    static constexpr const char* kInvalidStatusType = "invalid status type";

    platform::ConsentStatus status() const { return status_; }
    void setStatus(platform::ConsentStatus status) { status_ = status; }
    const std::optional<std::string>& privacyURL() const { return privacyURL_; }
    void setPrivacyURL(std::optional<std::string> url) { privacyURL_ = std::move(url); }
    bool allowFreeOption() const { return allowFreeOption_; }
    void setAllowFreeOption(bool allow) { allowFreeOption_ = allow; }

    // The flow of Configure: updates the consent information for the publisher, then answers from
    // the stored status and the region test, or through the consent form.
    void configure(const std::string& publisherId, const std::string& privacyURL, bool allowFreeOption,
                   const std::string& consentMode, Promise promise, std::shared_ptr<BRSPlugin> plugin);
    // Resolves with word + "_true" or "_false".
    static void reportStatus(const Promise& promise, const std::string& word, bool region);
    // The page's own setting: "PERSONALIZED", "NON_PERSONALIZED", "UNKNOWN" or "AD_FREE" (exact case).
    void setPersonalisation(const std::string& word, const Promise& promise);
    // Makes, loads and presents the consent form from the plugin's view controller.
    void showConsentForm(Promise promise, std::shared_ptr<BRSPlugin> plugin, bool region);

    // The page's word for a status: "PERSONALIZED", "NON_PERSONALIZED" or "UNKNOWN".
    static std::string wordForStatus(platform::ConsentStatus status);

private:
    platform::ConsentStatus status_ = platform::ConsentStatusUnknown;
    std::optional<std::string> privacyURL_;
    bool allowFreeOption_ = false;
};
