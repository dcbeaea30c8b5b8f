/*
 * Shares one e2e::App per engine across a test suite, registering the advert plugin with a page
 * whose ad() helper calls it through brisel.exec and files each answer in window.answers under a
 * name. SetUpTestSuite builds the app, applies kScenario to the simulated ad network and starts
 * the GTK display, and SetUp waits for deviceready. call() runs ad() and polls the page until
 * answers[name] appears. playTheGame walks the actions in one order because later steps read state
 * set by earlier ones: the consent choice made on the form decides the npa extra of the banner
 * request.
 */
#pragma once

// The advert plugin driven by a real page through the bridge, on both engines, with a scenario of
// the simulated network; the adverts and the consent form on the real display.
#include <gtk/gtk.h>

#include "app/AdNetworkScenario.h"
#include "platform/ads/BannerView.h"
#include "platform/ads/SimulatedAdNetwork.h"
#include "platform/consent/ConsentForm.h"
#include "platform/consent/ConsentInformation.h"
#include "platform/consent/SimulatedConsentService.h"
#include "platform/ui/Button.h"
#include "platform/web-gtk/GtkDisplay.h"
#include "Plugins/plovix-mobile-advert/PlovixAd.h"
#include "tests/e2e/E2eApp.h"

namespace e2e_advert {

// The game's page: ad(name, action, args) calls the plugin and files the answer under the name.
inline std::string advertPage() {
    // Keeps ready and answers as page globals so the test can poll them by evaluating expressions.
    // Each answer is a two-element array, ['ok' or 'error', message], which compares directly with
    // Answer. Answers are never removed, so a name reused within one page load would find the
    // earlier answer at once.
    return R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"></head><body>
<script src="brisel.js"></script>
<script>
  window.ready = false;
  window.answers = {};
  document.addEventListener('deviceready', function () { window.ready = true; });
  function ad(name, action, args) {
    brisel.exec(function (m) { answers[name] = ['ok', m]; }, function (m) { answers[name] = ['error', m]; },
                'PlovixAd', action, args || []);
  }
</script>
</body></html>
)";
}

// Every unit loads after 50 ms. empty-1 has no fill and fails with the given error text, which the
// failing interstitial expects word for word. Consent starts outside the region with a
// personalised choice, which the first Configure answer reflects.
inline constexpr const char* kScenario = R"({
  "units": {"banner-1": {"loadMs": 50}, "inter-1": {"loadMs": 50}, "video-1": {"loadMs": 50},
            "empty-1": {"fill": false, "error": "Request Error: No ad to show.", "loadMs": 50}},
  "player": {"closeAfterMs": 400, "watchVideo": true},
  "consent": {"inRegion": false, "formChoice": "personalized"}
})";

// Engine is a char array passed as a template argument, so each engine's test file gets its own
// fixture type and therefore its own static app_.
template <const char* Engine>
class AdvertTest : public ::testing::Test {
public:
    // With no engine available nothing is built here, and SetUp skips every test; otherwise the
    // app is made once for the whole suite.
    static void SetUpTestSuite() {
        if (!e2e::whyNoEngine().empty()) return;
        app_ = new e2e::App(Engine, [](AppHarness& harness) {
            harness.registerClass<PlovixAd>(PlovixAd::kClassName)
                .feature("PlovixAd", "PlovixAd")
                .www("index.html", advertPage());
        });
        // The scenario must apply with no error, which is an empty optional, before the display
        // starts.
        ASSERT_EQ(applyAdNetworkScenario(kScenario), std::nullopt);
        platform::GtkDisplay::start();
    }
    // Stops the display before deleting the app, the reverse of setup. app_ is reset to null so
    // TearDown's check holds.
    static void TearDownTestSuite() {
        platform::GtkDisplay::stop();
        delete app_;
        app_ = nullptr;
    }
    // The watchdog lives for one test only. The page sets window.ready only on deviceready, so no
    // action is called before it fires.
    void SetUp() override {
        if (auto why = e2e::whyNoEngine(); !why.empty()) GTEST_SKIP() << why;
        watchdog_ = std::make_unique<e2e::Watchdog>();
        ASSERT_TRUE(waitForPage("window.ready")) << "deviceready did not fire";
    }
    // Drops the watchdog first, then on failure prints the harness log to stderr.
    void TearDown() override {
        watchdog_.reset();
        if (HasFailure() && app_)
            for (const auto& line : app_->harness().log().lines()) std::fprintf(stderr, "log: %s\n", line.c_str());
    }

    std::optional<platform::Json> evaluate(const std::string& expression) { return app_->evaluate(expression); }
    bool waitForPage(const std::string& expression, std::chrono::milliseconds limit = e2e::kEventLimit) {
        return app_->waitForPage(expression, limit);
    }
    // Calls the action from the page and waits for its answer: ["ok" or "error", message].
    platform::Json call(const std::string& name, const std::string& action, const std::string& args = "[]") {
        // The trailing ", 0" gives the evaluated expression a plain number as its value instead of
        // ad()'s undefined.
        evaluate("ad('" + name + "', '" + action + "', " + args + "), 0");
        // When no answer arrives within kEventLimit, the text "no answer" is returned; it equals
        // no expected Answer, so the check fails with a readable value.
        if (!waitForPage("answers['" + name + "']")) return "no answer";
        return *evaluate("answers['" + name + "']");
    }
    // Fires an action without waiting, for answers that come only after something else happens,
    // such as a click on the consent form; answerOf collects the answer later.
    void start(const std::string& name, const std::string& action, const std::string& args = "[]") {
        evaluate("ad('" + name + "', '" + action + "', " + args + "), 0");
    }
    platform::Json answerOf(const std::string& name) {
        if (!waitForPage("answers['" + name + "']")) return "no answer";
        return *evaluate("answers['" + name + "']");
    }
    AppHarness& harness() { return app_->harness(); }

    static inline e2e::App* app_ = nullptr;
    std::unique_ptr<e2e::Watchdog> watchdog_;
};

using Answer = platform::Json;

// The whole advertising flow of a game, in order.
template <const char* Engine>
void playTheGame(AdvertTest<Engine>& test) {
    // Consent outside the region: personalised, no form.
    EXPECT_EQ(test.call("configure", "Configure", R"(["app", "pub-1", "https://example.com/privacy", "false", "", "false"])"),
              (Answer{"ok", "PERSONALIZED_false"}));
    // Configure with only the app argument fails for want of a publisher id.
    EXPECT_EQ(test.call("missing", "Configure", R"(["app"])"), (Answer{"error", "Publisher ID not specified"}));
    EXPECT_EQ(test.call("personal", "SetUserPersonalisation", R"(["NON_PERSONALIZED"])"),
              (Answer{"ok", "NON_PERSONALIZED"}));
    // The lower-case word is refused, while NON_PERSONALIZED above is accepted.
    EXPECT_EQ(test.call("bad word", "SetUserPersonalisation", R"(["personalized"])"),
              (Answer{"error", "invalid status type"}));

    // Inside the region the form asks; the player clicks "Non-personalised ads" on the real display.
    auto& consent = platform::SimulatedConsentService::shared();
    // Copies the current scenario, changes only the region flag and the choice delay, and sets it
    // back, so the other consent settings stay as kScenario made them. The 60 s delay gives the
    // test's click time to come first.
    auto scenario = consent.scenario();
    scenario.inRegion = true;
    scenario.formChoiceDelay = std::chrono::seconds(60);
    consent.setScenario(scenario);
    platform::ConsentInformation::shared().setConsentStatus(platform::ConsentStatusUnknown);
    test.start("region", "Configure", R"(["app", "pub-1", "https://example.com/privacy", "true", "", "false"])");
    // The form is presented after Configure starts, so the test waits until it exists.
    ASSERT_TRUE(e2e::waitFor([] { return platform::ConsentForm::presentedForm() != nullptr; }));
    GtkWidget* choice = nullptr;
    // Each poll syncs the display and walks the form's view tree depth-first for the button titled
    // "Non-personalised ads", keeping the last GTK widget made for it. The poll repeats until such
    // a widget exists.
    ASSERT_TRUE(e2e::waitFor([&] {
        platform::GtkDisplay::sync();
        std::function<void(const platform::View&)> find = [&](const platform::View& view) {
            for (const auto& subview : view.subviews()) {
                auto button = std::dynamic_pointer_cast<platform::Button>(subview);
                if (button && button->title() == "Non-personalised ads") {
                    auto widgets = platform::GtkDisplay::widgetsForView(*button);
                    if (!widgets.empty()) choice = widgets.back();
                }
                find(*subview);
            }
        };
        find(*platform::ConsentForm::presentedForm()->view());
        return choice != nullptr;
    }));
    // Clicks the real GTK button; the answer then carries the non-personalised status with the
    // region flag true.
    gtk_button_clicked(GTK_BUTTON(choice));
    EXPECT_EQ(test.answerOf("region"), (Answer{"ok", "NON_PERSONALIZED_true"}));

    // A banner: loads, shows as a real strip at the bottom of the window, hides.
    EXPECT_EQ(test.call("banner", "CreateBannerAdvert", R"(["banner-1", "portrait", "true"])"),
              (Answer{"ok", "Banner advert did load"}));
    // The request of the most recent BannerView.load call on the simulated network; npa "1" shows
    // the non-personalised choice reached it.
    auto request = platform::SimulatedAdNetwork::shared().calls("BannerView.load").back().arguments["request"];
    EXPECT_EQ(request["extras"], (platform::Json{{"npa", "1"}}));
    EXPECT_EQ(test.call("show banner", "ShowBannerAdvert"), (Answer{"ok", "Banner advert did show"}));
    // Looks for the banner among the root view's subviews; the last match wins.
    std::shared_ptr<platform::BannerView> banner;
    for (const auto& view : test.harness().viewController()->view()->subviews())
        if (auto found = std::dynamic_pointer_cast<platform::BannerView>(view)) banner = found;
    ASSERT_TRUE(banner);
    // The check expects a 375 by 667 window, so a 50-high strip at its bottom sits at x 0, y 667 -
    // 50 = 617, full width. The mapped check comes first, and the poll repeats until the
    // allocation matches.
    ASSERT_TRUE(e2e::waitFor([&] {
        platform::GtkDisplay::sync();
        auto widgets = platform::GtkDisplay::widgetsForView(*banner);
        if (widgets.empty() || !gtk_widget_get_mapped(widgets[0])) return false;
        GtkAllocation box{};
        gtk_widget_get_allocation(widgets[0], &box);
        return box.x == 0 && box.y == 667 - 50 && box.width == 375 && box.height == 50;
    })) << "the strip is on screen at the bottom of the window";
    EXPECT_EQ(test.call("hide banner", "HideBannerAdvert"), (Answer{"ok", "Banner Advert hidden"}));
    platform::GtkDisplay::sync();
    // Once hidden, the banner view has no GTK widgets left.
    EXPECT_TRUE(platform::GtkDisplay::widgetsForView(*banner).empty());
    // empty-1 has no fill, so the banner fails with the plugin's own message instead of the
    // network's error text.
    EXPECT_EQ(test.call("empty", "CreateBannerAdvert", R"(["empty-1", "standard"])"),
              (Answer{"error", "Banner advert failed to load"}));

    // An interstitial: loads, shows over the page, answers when it closes.
    EXPECT_EQ(test.call("inter", "CreateInterstitialAdvert", R"(["inter-1", "false"])"),
              (Answer{"ok", "Interstitial did load"}));
    // Showing answers only when the interstitial hides; the player closes it after 400 ms.
    EXPECT_EQ(test.call("show inter", "ShowInterstitialAdvert"), (Answer{"ok", "Interstitial did hide"}));
    EXPECT_EQ(test.call("failing inter", "CreateInterstitialAdvert", R"(["empty-1"])"),
              (Answer{"error", "Request Error: No ad to show."}));

    // A rewarded video: its reward arrives as the text of an array.
    EXPECT_EQ(test.call("video", "CreateVideoAdvert", R"(["video-1", "false"])"), (Answer{"ok", "Video advert did load"}));
    // The reward arrives as JSON text, not as an array.
    EXPECT_EQ(test.call("show video", "ShowVideoAdvert"), (Answer{"ok", "[\"coins\",\"10\"]"}));
    // Empty arguments fail for want of a unit id.
    EXPECT_EQ(test.call("no unit", "CreateVideoAdvert", R"([])"), (Answer{"error", "Unit ID not specified"}));
}

}  // namespace e2e_advert
