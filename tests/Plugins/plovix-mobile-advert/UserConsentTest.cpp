/*
 * Tests drive UserConsent and CommandPromise through the AdvertApp harness, whose bridge records
 * every answer sent to a callback id. Each test makes promises bound to the harness's command
 * delegate, starts a consent action, runs the loop, then reads the answers (as "status message"
 * text or BridgeAnswer records) and the consent's status. The platform consent layer is steered
 * through ConsentScenario (region, form choice, errors) and the shared ConsentInformation store.
 * The fixture wires one BRSPlugin to the harness view controller, and every flow reaches the
 * screen through that plugin.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "Plugins/plovix-mobile-advert/CommandPromise.h"
#include "Plugins/plovix-mobile-advert/UserConsent.h"
#include "platform/consent/ConsentForm.h"
#include "platform/ui/ViewController.h"
#include "shell/BRSPlugin.h"
#include "tests/Plugins/plovix-mobile-advert/AdvertApp.h"

using platform::ConsentInformation;
using platform::ConsentScenario;

namespace {

class UserConsentTest : public ::testing::Test {
protected:
    // Runs after both members are built (app is declared first), so app.vc() already exists when
    // the plugin is wired.
    UserConsentTest() {
        plugin->setViewController(app.vc());
        plugin->setCommandDelegate(app.vc()->commandDelegate());
    }

    // Answers go through the view controller's command delegate under the given callback id; a
    // fresh promise is made for each call.
    std::shared_ptr<CommandPromise> promise(const std::string& callback) {
        return std::make_shared<CommandPromise>(callback, app.vc()->commandDelegate());
    }
    // Configure's flow for publisher "pub-1" with the privacy URL and mode given.
    std::shared_ptr<UserConsent> configure(const std::string& callback, const std::string& mode,
                                           const std::string& url = "https://example.com/privacy", bool adFree = false) {
        auto consent = std::make_shared<UserConsent>();
        consent->configure("pub-1", url, adFree, mode, promise(callback), plugin);
        return consent;
    }

    AdvertApp app;
    std::shared_ptr<BRSPlugin> plugin = std::make_shared<BRSPlugin>();
};

// Reject sends status 9 and resolve sends status 1, both without keep-callback. Each resolve is
// sent, so a second resolve is a second answer, and the message text passes through unchanged,
// quotes and newline included.
TEST_F(UserConsentTest, ThePromiseAnswersOnceForEachCallAndNothingWhenDropped) {
    promise("Ads1")->reject("Unit ID not specified");
    auto twice = promise("Ads2");
    twice->resolve("");
    twice->resolve("say \"hi\"\nbye");
    promise("Ads3");  // dropped unanswered
    app.runUntilIdle();
    ASSERT_EQ(app.answerCount("Ads1"), 1u);
    EXPECT_EQ(app.bridge.answer("Ads1"), (BridgeAnswer{9, "Unit ID not specified", false}));
    ASSERT_EQ(app.answerCount("Ads2"), 2u);
    EXPECT_EQ(app.bridge.answers("Ads2")[0], (BridgeAnswer{1, "", false}));
    EXPECT_EQ(app.bridge.answers("Ads2")[1], (BridgeAnswer{1, "say \"hi\"\nbye", false}));
    EXPECT_EQ(app.answerCount("Ads3"), 0u);
}

// Answers read "<status> <STATUS>_<inRegion>". Row 5, for example: outside the region, mode
// "always", stored 0, so the form is shown, answered non-personalised, giving "1
// NON_PERSONALIZED_false" and status 1. Row 8: in the region, mode "never", stored 0, so no form
// and status stays 0.
TEST_F(UserConsentTest, ConfigureDecidesByRegionModeAndStoredStatus) {
    // The form, when shown, is answered with the non-personalised choice.
    struct Row {
        bool region;
        std::string mode;
        int stored;
        int status;
        std::string answer;
    };
    const Row rows[] = {
        {false, "", 0, 2, "1 PERSONALIZED_false"},
        {false, "never", 1, 2, "1 PERSONALIZED_false"},
        {false, "always", 2, 2, "1 PERSONALIZED_false"},
        {false, "always", 1, 1, "1 NON_PERSONALIZED_false"},
        {false, "always", 0, 1, "1 NON_PERSONALIZED_false"},  // from the form
        {true, "never", 2, 2, "1 PERSONALIZED_true"},
        {true, "always", 1, 1, "1 NON_PERSONALIZED_true"},
        {true, "never", 0, 0, "1 UNKNOWN_true"},
        {true, "", 0, 1, "1 NON_PERSONALIZED_true"},  // from the form
        {true, "Always", 0, 1, "1 NON_PERSONALIZED_true"},  // from the form
    };
    int n = 0;
    for (const auto& row : rows) {
        const std::string callback = "Row" + std::to_string(++n);
        // The store is shared, so it is set for each row before configure reads it.
        ConsentInformation::shared().setConsentStatus(static_cast<platform::ConsentStatus>(row.stored));
        app.consentScenario([&](ConsentScenario& s) {
            s.inRegion = row.region;
            s.formChoice = "non_personalized";
        });
        auto consent = configure(callback, row.mode);
        app.run();
        EXPECT_EQ(app.answer(callback), row.answer) << callback;
        EXPECT_EQ(consent->status(), row.status) << callback;
        // Each row must be answered exactly once, form or not.
        EXPECT_EQ(app.answerCount(callback), 1u) << callback;
    }
}

// Error answers leave the status at the starting 2. Choosing ad-free answers UNKNOWN only when the
// option was offered, and otherwise the current PERSONALIZED status is reported.
TEST_F(UserConsentTest, FormOutcomes) {
    struct Case {
        std::string name;
        std::function<void(ConsentScenario&)> scenario;
        std::string url;
        std::string answer;
        int status;  // starting from 2
        bool adFreeOffered = false;
    };
    const Case cases[] = {
        {"NonPersonalised", [](ConsentScenario& s) { s.formChoice = "non_personalized"; }, "https://example.com/p",
         "1 NON_PERSONALIZED_true", 1},
        {"AdFree", [](ConsentScenario& s) { s.formChoice = "ad_free"; }, "https://example.com/p", "1 UNKNOWN_true", 2, true},
        {"AdFreeNotOffered", [](ConsentScenario& s) { s.formChoice = "ad_free"; }, "https://example.com/p",
         "1 PERSONALIZED_true", 2},
        {"DismissalError", [](ConsentScenario& s) { s.formChoice = "error:Form closed"; }, "https://example.com/p",
         "9 Form closed", 2},
        {"LoadError", [](ConsentScenario& s) { s.formLoadError = "Could not load the form"; }, "https://example.com/p",
         "9 Could not load the form", 2},
        {"NoUrl", {}, "not a url", "9 Invalid privacy URL", 2},
        {"NotAWebUrl", {}, "ftp://example.com/p", "9 Invalid privacy URL", 2},
    };
    for (const auto& c : cases) {
        app.consentScenario([&](ConsentScenario& s) {
            // Starts from a blank scenario so the previous case's choice or error cannot carry
            // over.
            s = ConsentScenario{};
            if (c.scenario) c.scenario(s);
        });
        auto consent = std::make_shared<UserConsent>();
        consent->setPrivacyURL(c.url);
        consent->setAllowFreeOption(c.adFreeOffered);
        consent->setStatus(platform::ConsentStatusPersonalized);
        consent->showConsentForm(promise(c.name), plugin, true);
        app.run();
        EXPECT_EQ(app.answer(c.name), c.answer) << c.name;
        EXPECT_EQ(consent->status(), c.status) << c.name;
    }
}

// A refused presentation answers with status 9 and the platform's own message text.
TEST_F(UserConsentTest, TheFormRefusedOrWithoutAViewControllerAndAFailedUpdate) {
    // Another screen is up: the presentation is refused and the page gets the platform's error.
    app.vc()->presentViewController(std::make_shared<platform::ViewController>(), false);
    auto consent = std::make_shared<UserConsent>();
    consent->setPrivacyURL("https://example.com/p");
    consent->showConsentForm(promise("Refused"), plugin, false);
    app.run();
    EXPECT_EQ(app.answer("Refused"), "9 Another view controller is already being presented.");

    // No view controller when the form is to be shown: no answer.
    plugin->setViewController(nullptr);
    consent->showConsentForm(promise("Nowhere"), plugin, false);
    app.run();
    EXPECT_EQ(app.answer("Nowhere"), "none");

    // A failed update sets the status to 0, keeps the URL, and a later form still works.
    plugin->setViewController(app.vc());
    // The other screen is dismissed so the later form can be presented.
    app.vc()->dismissViewController(false);
    app.run();
    app.consentScenario([](ConsentScenario& s) {
        s.updateError = "Network unreachable";
        s.inRegion = true;
        s.formChoice = "personalized";
    });
    consent = configure("Failed", "always");
    // Set between configure and running the loop: the failed update still brings the status to 0.
    consent->setStatus(platform::ConsentStatusPersonalized);
    app.run();
    EXPECT_EQ(app.answer("Failed"), "9 Network unreachable");
    EXPECT_EQ(consent->status(), 0);
    EXPECT_EQ(consent->privacyURL(), "https://example.com/privacy");
    consent->showConsentForm(promise("Later"), plugin, true);
    app.run();
    EXPECT_EQ(app.answer("Later"), "1 PERSONALIZED_true");
    EXPECT_EQ(consent->status(), 2);
}

// Only the exact upper-case words are accepted, with AD_FREE mapping to 0. Rejected words also
// leave the status at 0 rather than the starting 1. The status is checked before the loop runs, so
// it changes at the call itself.
TEST_F(UserConsentTest, SetPersonalisationComparesExactlyAndSetsTheStatus) {
    const std::tuple<std::string, int, std::string> cases[] = {
        {"PERSONALIZED", 2, "1 PERSONALIZED"}, {"NON_PERSONALIZED", 1, "1 NON_PERSONALIZED"},
        {"UNKNOWN", 0, "1 UNKNOWN"},           {"AD_FREE", 0, "1 UNKNOWN"},
        {"personalized", 0, "9 invalid status type"}, {"", 0, "9 invalid status type"},
    };
    for (const auto& [word, status, answer] : cases) {
        UserConsent consent;
        consent.setStatus(platform::ConsentStatusNonPersonalized);
        consent.setPersonalisation(word, promise("Set" + word));
        EXPECT_EQ(consent.status(), status) << word;
        app.runUntilIdle();
        EXPECT_EQ(app.answer("Set" + word), answer) << word;
    }
    // After all six calls the shared SDK store still reads Unknown: setPersonalisation changes
    // only this object.
    EXPECT_EQ(ConsentInformation::shared().consentStatus(), platform::ConsentStatusUnknown) << "the SDK's store is not touched";
}

// The only strong reference to the first object is dropped at once, yet its "First" answer still
// arrives. Its own flow keeps it alive until it answers, and it is freed after that.
TEST_F(UserConsentTest, AReplacedConsentFinishesItsOwnFlow) {
    app.consentScenario([](ConsentScenario& s) {
        s.inRegion = true;
        s.formChoice = "non_personalized";
    });
    ConsentInformation::shared().setConsentStatus(platform::ConsentStatusUnknown);
    // The caller lets go of the first object at once; a second one takes its place.
    std::weak_ptr<UserConsent> first = configure("First", "never");
    auto second = configure("Second", "");
    app.run();
    EXPECT_EQ(app.answer("First"), "1 UNKNOWN_true");
    EXPECT_EQ(app.answer("Second"), "1 NON_PERSONALIZED_true");
    EXPECT_EQ(second->status(), 1);
    EXPECT_TRUE(first.expired()) << "released once its flow ended";
}

}  // namespace
