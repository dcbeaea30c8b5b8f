/*
 * Implements the consent form against the simulated consent service: every call is recorded, load
 * marks the form loaded after the scenario's answer delay, and presenting puts a ConsentScreen
 * over the given controller. A button tap, the scenario's timed pick or the static
 * ConsentForm::choose all end in the screen's single chosen callback. That callback stores the
 * status, dismisses the screen and, on a later main-loop turn, hands the result to the dismiss
 * completion. A static weak pointer keeps the last presented screen so the static methods can
 * reach it. A load that ends without error must come before a presentation can succeed.
 */
#include "platform/consent/ConsentForm.h"

#include <algorithm>

#include "platform/consent/ConsentInformation.h"
#include "platform/consent/SimulatedConsentService.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Text.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"

namespace platform {
namespace {

// The shown form: a dimmed screen with a panel that asks the question and offers the choices.
class ConsentScreen final : public ViewController {
public:
    using Chosen = std::function<void(const std::shared_ptr<ViewController>& screen, const std::string& choice)>;

    // Choices are fixed when the screen is built, always in the order personalised,
    // non-personalised, ad-free. Flags changed later do not reach a screen already made, and with
    // no flag set the panel has no buttons.
    ConsentScreen(const ConsentForm& form, Chosen chosen) : url_(form.privacyPolicyUrl().absoluteString()), chosen_(std::move(chosen)) {
        if (form.shouldOfferPersonalizedAds()) choices_.push_back({"personalized", "Personalised ads"});
        if (form.shouldOfferNonPersonalizedAds()) choices_.push_back({"non_personalized", "Non-personalised ads"});
        if (form.shouldOfferAdFree()) choices_.push_back({"ad_free", "Ad-free version"});
    }
    // Cancels the scripted pick still pending, if any, when the screen goes away.
    ~ConsentScreen() override { RunLoop::main().cancel(timer_); }

    void loadView() override {
        auto view = std::make_shared<View>(Screen::main().bounds());
        view->setBackgroundColor(Color{0, 0, 0, 0.55});
        panel_ = std::make_shared<View>();
        panel_->setBackgroundColor(Color{1, 1, 1, 1});
        view->addSubview(panel_);
        question_ = std::make_shared<Label>();
        question_->setText("May we show you ads chosen for you? You can change this in the app.");
        question_->setTextAlignment(TextAlignment::Center);
        question_->setFontSize(15);
        panel_->addSubview(question_);
        policy_ = std::make_shared<Label>();
        policy_->setText("Privacy policy: " + url_);
        policy_->setTextAlignment(TextAlignment::Center);
        policy_->setFontSize(11);
        policy_->setTextColor(Color{0.3, 0.3, 0.3, 1});
        for (const auto& label : {question_, policy_}) {  // the whole text, wrapped and shrunk as needed
            label->setNumberOfLines(0);
            label->setAdjustsFontSizeToFitWidth(true);
            label->setMinimumScaleFactor(0.5);
        }
        panel_->addSubview(policy_);
        // Buttons hold only a weak pointer, so the screen does not own itself through its buttons,
        // and a tap after the screen is gone does nothing.
        const std::weak_ptr<ConsentScreen> weak = std::static_pointer_cast<ConsentScreen>(shared_from_this());
        for (const auto& choice : choices_) {
            auto button = std::make_shared<Button>();
            button->setTitle(choice.title);
            button->addAction([weak, key = choice.key] {
                if (auto self = weak.lock()) self->choose(key);
            });
            panel_->addSubview(button);
            buttons_.push_back(button);
        }
        setView(view);
    }

    void viewDidLayoutSubviews() override {
        const Rect bounds = view()->bounds();
        // The panel stays 16 points in from each side, is at most 420 wide and grows 48 per
        // button. For example, a 375-wide screen with two choices gives a centred 343 by 206
        // panel, and the last button ends at 194, leaving a 12-point margin.
        const double width = std::min(bounds.width() - 32, 420.0);
        const double height = 110 + 48 * static_cast<double>(buttons_.size());
        panel_->setFrame(Rect{(bounds.width() - width) / 2, (bounds.height() - height) / 2, width, height});
        question_->setFrame(Rect{16, 12, width - 32, 56});
        policy_->setFrame(Rect{16, 70, width - 32, 28});
        for (std::size_t i = 0; i < buttons_.size(); ++i)
            buttons_[i]->setFrame(Rect{16, 106 + 48 * static_cast<double>(i), width - 32, 40});
    }

    // The scenario's pick, taken after `after`: an error, or a choice the form offers. A choice it
    // does not offer is replaced by the first one it does (or, with none offered, by an error).
    void startTimer(Duration after, std::string scripted) {
        // With only non_personalized offered, a scripted "ad_free" becomes "non_personalized". An
        // "error:" pick passes unchanged whatever is offered.
        if (!scripted.starts_with("error:") && !offers(scripted)) {
            const std::string instead = choices_.empty() ? "error:The consent form offers no choice." : choices_.front().key;
            log(format("Consent form: the scenario's choice \"%@\" is not offered; the form takes \"%@\" instead.",
                       escapeControlCharacters(scripted), instead));
            scripted = instead;
        }
        // The timed pick goes through the same choose as a tap, so whichever comes first is the
        // one taken.
        timer_ = dispatchAfter(after, [weak = std::weak_ptr<ConsentScreen>(std::static_pointer_cast<ConsentScreen>(shared_from_this())),
                                       scripted = std::move(scripted)] {
            if (auto self = weak.lock()) self->choose(scripted);
        });
    }

    bool offers(const std::string& choice) const {
        return std::any_of(choices_.begin(), choices_.end(), [&](const Choice& offered) { return offered.key == choice; });
    }

    // The callback runs at most once: it is moved out and explicitly cleared, because a moved-from
    // std::function need not be empty. Any later tap, timer or ConsentForm::choose then returns at
    // once, and a user pick cancels the scripted one.
    void choose(const std::string& choice) {
        if (!chosen_) return;
        RunLoop::main().cancel(timer_);
        auto chosen = std::move(chosen_);
        chosen_ = nullptr;
        chosen(shared_from_this(), choice);
    }

private:
    struct Choice {
        std::string key;
        std::string title;
    };
    std::string url_;
    Chosen chosen_;
    std::vector<Choice> choices_;
    std::shared_ptr<View> panel_;
    std::shared_ptr<Label> question_, policy_;
    std::vector<std::shared_ptr<Button>> buttons_;
    RunLoop::TimerId timer_ = 0;
};

// Made on first use. Being weak, it does not keep a released screen alive, and presentedForm
// returns null once the screen is gone.
std::weak_ptr<ConsentScreen>& shownScreen() {
    static std::weak_ptr<ConsentScreen> screen;
    return screen;
}

// Defers the completion so it never runs inside presentFromViewController or a dismissal callback.
// It is moved into a local, so it is released after it runs.
void answerLater(ConsentForm::DismissCompletion dismiss, std::optional<Error> error, bool adFree) {
    dispatchMainAsync([dismiss = std::move(dismiss), error = std::move(error), adFree]() mutable {
        auto run = std::move(dismiss);
        run(error, adFree);
    });
}

}  // namespace

// The call is recorded before the scheme check, so a refused URL still shows in the service's
// calls. A URL with no scheme, or any scheme but http and https, gives null.
std::shared_ptr<ConsentForm> ConsentForm::withPrivacyPolicyUrl(const Url& url) {
    SimulatedConsentService::shared().record("ConsentForm.make", Json{{"url", url.absoluteString()}});
    const auto scheme = url.scheme();
    if (!scheme || (*scheme != "http" && *scheme != "https")) return nullptr;
    return std::make_shared<ConsentForm>(CreateKey(), url);
}

void ConsentForm::load(LoadCompletion completion) {
    auto& service = SimulatedConsentService::shared();
    service.record("ConsentForm.load", Json{{"personalized", offerPersonalized_},
                                            {"nonPersonalized", offerNonPersonalized_},
                                            {"adFree", offerAdFree_}});
    std::optional<Error> error;
    // The scenario's error is taken when load is called, so changing the scenario during the delay
    // does not affect this load.
    if (service.scenario().formLoadError) error = Error{"SimulatedConsent", 2, *service.scenario().formLoadError};
    // The SDK keeps the form alive until its completion has run.
    dispatchAfter(service.scenario().answerDelay,
                  [self = shared_from_this(), error = std::move(error), completion = std::move(completion)]() mutable {
                      // A failed load clears loaded_, so presenting then fails as not ready even
                      // after an earlier successful load.
                      self->loaded_ = !error;
                      auto run = std::move(completion);
                      if (run) run(error);
                  });
}

void ConsentForm::presentFromViewController(const std::shared_ptr<ViewController>& controller,
                                            DismissCompletion dismiss) {
    auto& service = SimulatedConsentService::shared();
    service.record("ConsentForm.present", Json::object());
    // Without a dismiss completion nothing is presented, though the call is still recorded.
    if (!dismiss) return;
    if (!loaded_ || !controller) {
        answerLater(std::move(dismiss), Error{"SimulatedConsent", 3, kNotReadyMessage}, false);
        return;
    }
    // The dismiss completion runs once: from the screen's choice, or here when the platform
    // refuses the presentation.
    auto pending = std::make_shared<DismissCompletion>(std::move(dismiss));
    // The callback captures the shared pending slot, not the form, so the form may be released
    // while its screen is shown.
    auto screen = std::make_shared<ConsentScreen>(*this, [pending](const std::shared_ptr<ViewController>& shown,
                                                                   const std::string& choice) {
        std::optional<Error> error;
        bool adFree = false;
        auto& store = ConsentInformation::shared();
        if (choice == "personalized") {
            store.setConsentStatus(ConsentStatusPersonalized);
        } else if (choice == "non_personalized") {
            store.setConsentStatus(ConsentStatusNonPersonalized);
        } else if (choice == "ad_free") {
            adFree = true;
        } else {
            // Any other text becomes error 4 with an "error:" prefix stripped, so "error:Network
            // down" yields "Network down".
            error = Error{"SimulatedConsent", 4, choice.rfind("error:", 0) == 0 ? choice.substr(6) : choice};
        }
        auto finish = [pending, error, adFree] {
            // std::exchange empties the shared slot, so the refusal path and this path can never
            // both call the completion.
            if (*pending) answerLater(std::exchange(*pending, nullptr), error, adFree);
        };
        // The result is answered only once the dismissal finishes.
        shown->dismissViewController(true, finish);
    });
    controller->presentViewController(screen, true);
    // A refusal is seen afterwards, when the screen's presenting controller is not the given one.
    // The completion then gets error 5 and no timed pick is started; the screen's callback later
    // finds the slot empty.
    if (screen->presentingViewController() != controller) {
        answerLater(std::exchange(*pending, nullptr), Error{"SimulatedConsent", 5, kAlreadyPresentingMessage}, false);
        return;
    }
    // Only a screen that was actually presented is remembered and given the scenario's timed pick.
    shownScreen() = screen;
    screen->startTimer(service.scenario().formChoiceDelay, service.scenario().formChoice);
}

std::shared_ptr<ViewController> ConsentForm::presentedForm() { return shownScreen().lock(); }

bool ConsentForm::choose(const std::string& choice) {
    auto screen = shownScreen().lock();
    // Refuses when no screen is shown, when it is already being dismissed after a pick, or when
    // the choice is neither an error nor offered. Unlike the timed pick, nothing is substituted.
    if (!screen || screen->isBeingDismissed() || (!choice.starts_with("error:") && !screen->offers(choice))) return false;
    screen->choose(choice);
    return true;
}

}  // namespace platform
