#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/core/Error.h"
#include "platform/core/Url.h"

namespace platform {

class ViewController;

// A consent form of the ad-consent SDK: made for the app's privacy-policy URL, loaded, then
// presented from a view controller as a dialog with a button per offered choice. A choice of
// personalised or non-personalised adverts is stored (ConsentInformation); the ad-free choice
// stores nothing and is reported to the dismiss completion. A presentation that the platform
// refuses (the controller already presents another) and one of a form that has not loaded end
// with an error. Completions as ConsentInformation.h says. Main thread only.
class ConsentForm : public std::enable_shared_from_this<ConsentForm> {
public:
    using LoadCompletion = std::function<void(std::optional<Error>)>;
    using DismissCompletion = std::function<void(std::optional<Error> error, bool userPrefersAdFree)>;

    static constexpr const char* kAlreadyPresentingMessage = "Another view controller is already being presented.";
    static constexpr const char* kNotReadyMessage = "Consent form is not ready to be displayed.";

    // None for a URL whose scheme is not http or https.
    static std::shared_ptr<ConsentForm> withPrivacyPolicyUrl(const Url& url);

    bool shouldOfferPersonalizedAds() const { return offerPersonalized_; }
    void setShouldOfferPersonalizedAds(bool on) { offerPersonalized_ = on; }
    bool shouldOfferNonPersonalizedAds() const { return offerNonPersonalized_; }
    void setShouldOfferNonPersonalizedAds(bool on) { offerNonPersonalized_ = on; }
    bool shouldOfferAdFree() const { return offerAdFree_; }
    void setShouldOfferAdFree(bool on) { offerAdFree_ = on; }
    const Url& privacyPolicyUrl() const { return url_; }

    void load(LoadCompletion completion);
    void presentFromViewController(const std::shared_ptr<ViewController>& controller, DismissCompletion dismiss);

    // The shown form, if any, and the player's pick in it ("personalized", "non_personalized",
    // "ad_free" or "error:<text>"), as the user would click it. False when none is shown or it
    // does not offer that choice.
    static std::shared_ptr<ViewController> presentedForm();
    static bool choose(const std::string& choice);

private:
    // Only withPrivacyPolicyUrl() makes one: the key's type is private.
    struct CreateKey {
        explicit CreateKey() = default;
    };

public:
    ConsentForm(CreateKey, Url url) : url_(std::move(url)) {}

private:
    Url url_;
    bool offerPersonalized_ = false;
    bool offerNonPersonalized_ = false;
    bool offerAdFree_ = false;
    bool loaded_ = false;
};

}  // namespace platform
