/*
 * Tests the PlovixAd plugin as the page drives it. Each action goes through the bridge, the
 * simulated loop runs, and the test reads the bridge's answers as "status message" along with the
 * calls the simulated ad network recorded. In every answer shown, status 1 marks success, 9 marks
 * a failure, and "none" means nothing was sent. Each test gets a fresh AdvertApp, but the network,
 * consent service and device are shared singletons whose scenarios the tests change directly.
 * Loads and presentations take simulated time, so answers that depend on them are read only after
 * ads.run.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Plugins/plovix-mobile-advert/PlovixAd.h"
#include "platform/ads/BannerView.h"
#include "platform/ads/SimulatedAdNetwork.h"
#include "platform/consent/ConsentInformation.h"
#include "platform/consent/SimulatedConsentService.h"
#include "platform/ui/SimulatedDevice.h"
#include "platform/ui/ViewController.h"
#include "tests/Plugins/plovix-mobile-advert/AdvertApp.h"

using namespace std::chrono_literals;
using platform::Json;
using platform::SimulatedAdNetwork;

namespace {

class PlovixAdTest : public ::testing::Test {
protected:
    // Adds the PlovixAd config entry through the hook that AdvertApp runs before launching.
    PlovixAdTest() : ads([](AppHarness& app) { app.feature("PlovixAd", "PlovixAd"); }) {}

    // Sends the action and runs the loop until idle; returns the callback id.
    std::string exec(const std::string& action, Json arguments = Json::array()) {
        const std::string id = ads.bridge.exec("PlovixAd", action, std::move(arguments));
        // Running only until idle does not advance through timed work such as ad loads. So an
        // answer that waits on a load still reads "none" right after exec.
        ads.runUntilIdle();
        return id;
    }
    std::string answer(const std::string& id) const { return ads.answer(id); }
    std::shared_ptr<PlovixAd> plugin() const {
        // Looks the plugin up under the lower-case name "plovixad"; the cast yields null if an
        // object of another type is registered there.
        return std::dynamic_pointer_cast<PlovixAd>(ads.vc()->getCommandInstance("plovixad"));
    }
    std::vector<platform::AdCall> calls(const std::string& name) const { return network.calls(name); }
    // Takes the last recorded call of that name, so at least one such call must exist first.
    Json lastRequest(const std::string& name) const { return calls(name).back().arguments["request"]; }
    // The root view's banner views.
    std::size_t bannersOnScreen() const {
        std::size_t count = 0;
        // Only direct subviews of the root view that are BannerView count, each adding 1.
        for (const auto& view : ads.vc()->view()->subviews()) count += std::dynamic_pointer_cast<platform::BannerView>(view) != nullptr;
        return count;
    }

    AdvertApp ads;
    SimulatedAdNetwork& network = SimulatedAdNetwork::shared();
};

TEST_F(PlovixAdTest, ConfigureChecksItsArgumentsInOrderAndStartsNothingOnAFailure) {
    // The arguments are app id, publisher id and privacy URL, checked in that order. Each must be
    // a non-empty string, so a number, null or array fails the same way as a value that is absent.
    // A later argument is reached only when the earlier ones pass.
    const std::pair<Json, std::string> cases[] = {
        {Json::array(), "9 Application ID not specified"},
        {{"", "", ""}, "9 Application ID not specified"},
        {{1234, "pub", "https://p"}, "9 Application ID not specified"},
        {{"app", "", ""}, "9 Publisher ID not specified"},
        {{"app", nullptr, "https://p"}, "9 Publisher ID not specified"},
        {{"app", "pub"}, "9 Privacy URL not specified"},
        {{"app", "pub", Json::array({"https://p"})}, "9 Privacy URL not specified"},
    };
    for (const auto& [arguments, expected] : cases) {
        const auto id = exec("Configure", arguments);
        EXPECT_EQ(answer(id), expected) << arguments.dump();
    }
    // None of these failed calls starts the network or creates the consent object.
    EXPECT_TRUE(calls("MobileAds.start").empty());
    EXPECT_FALSE(plugin()->userConsent());

    // Blanks are not empty; the flags are false unless exactly "true"; test mode takes the sample id.
    const auto id = exec("Configure", {" ", "pub", "not a url", "TRUE", "", true});
    // Here the first flag is "TRUE" and the test-mode flag is the boolean true, so both read
    // false. The answer ends in _false, the free option stays off, and the network starts with the
    // given id " ".
    ads.run();
    EXPECT_EQ(answer(id), "1 PERSONALIZED_false");
    EXPECT_EQ(calls("MobileAds.start").back().arguments, (Json{{"applicationId", " "}}));
    EXPECT_FALSE(plugin()->userConsent()->allowFreeOption());
    // With both flags exactly "true", the free option turns on and the network starts with the
    // sample application id. The seventh argument is ignored.
    exec("Configure", {"app", "pub", "https://p", "true", "never", "true", "ignored"});
    EXPECT_EQ(calls("MobileAds.start").back().arguments, (Json{{"applicationId", PlovixAd::kSampleApplicationId}}));
    EXPECT_TRUE(plugin()->userConsent()->allowFreeOption());
}

TEST_F(PlovixAdTest, ConfigureInsideTheRegionAsksThroughTheFormAndRequestConsentAlwaysSaysTrue) {
    // The offers of each form shown: both kinds of adverts, and the ad-free choice as the page asked.
    auto offersShown = [] {
        std::vector<Json> offers;
        for (const auto& call : platform::SimulatedConsentService::shared().calls())
            if (call["name"] == "ConsentForm.load") offers.push_back(call["arguments"]);
        return offers;
    };
    const Json withAdFree = {{"personalized", true}, {"nonPersonalized", true}, {"adFree", true}};
    const Json withoutAdFree = {{"personalized", true}, {"nonPersonalized", true}, {"adFree", false}};
    ads.consentScenario([](platform::ConsentScenario& s) {
        s.inRegion = true;
        s.formChoice = "non_personalized";
    });
    // Sent before any Configure, while no consent object exists, so it is never answered.
    const auto before = exec("RequestConsent");
    // Inside the region, Configure shows the form. The fourth argument "true" adds the ad-free
    // offer, and the scenario's non_personalized choice decides the answer.
    const auto configure = exec("Configure", {"app", "pub", "https://example.com/privacy", "true", "", "false"});
    ads.run();
    EXPECT_EQ(answer(before), "none") << "no Configure yet";
    EXPECT_EQ(answer(configure), "1 NON_PERSONALIZED_true");
    EXPECT_EQ(offersShown(), std::vector<Json>{withAdFree});

    ads.consentScenario([](platform::ConsentScenario& s) {
        s.inRegion = false;
        s.formChoice = "ad_free";
    });
    // Outside the region RequestConsent still shows the form, which is why a second withAdFree
    // entry appears below.
    const auto request = exec("RequestConsent");
    ads.run();
    EXPECT_EQ(answer(request), "1 UNKNOWN_true");
    EXPECT_EQ(plugin()->userConsent()->status(), 1) << "the ad-free choice leaves the status";

    // Without the ad-free offer the form cannot take that choice: it takes the first one offered.
    exec("Configure", {"app", "pub", "https://example.com/privacy", "false", "", "false"});  // no form needed
    ads.run();
    // This form lacks the ad-free offer because the last Configure passed "false", so the
    // scenario's ad_free choice falls back to personalized.
    const auto notOffered = exec("RequestConsent");
    ads.run();
    EXPECT_EQ(answer(notOffered), "1 PERSONALIZED_true");
    // Three forms in all: the first Configure's, the first RequestConsent's and this one. The
    // second Configure, outside the region, showed none.
    EXPECT_EQ(offersShown(), (std::vector<Json>{withAdFree, withAdFree, withoutAdFree}));
    EXPECT_TRUE(ads.app.log().contains(
        "Consent form: the scenario's choice \"ad_free\" is not offered; the form takes \"personalized\" instead."));
}

TEST_F(PlovixAdTest, RequestsCarryTheTestDeviceAndTheNonPersonalisedExtra) {
    auto& device = platform::SimulatedDevice::shared();
    struct Case {
        Json flag;
        bool tracking;
        Json testDevices;
    };
    // Test devices are sent only when the flag is exactly the text "true"; the list then holds the
    // device's advertising identifier, which is "" with tracking off. "TRUE", "1", boolean true
    // and null all leave the field null.
    const Case cases[] = {
        {"true", true, Json::array({device.advertisingIdentifier()})},
        {"true", false, Json::array({""})},
        {"TRUE", true, nullptr},
        {"1", true, nullptr},
        {true, true, nullptr},
        {nullptr, true, nullptr},
    };
    for (const auto& c : cases) {
        device.setAdvertisingTrackingEnabled(c.tracking);
        exec("CreateInterstitialAdvert", {"inter", c.flag});
        // Each create sends one Interstitial.load, so the last recorded one belongs to this case.
        EXPECT_EQ(lastRequest("Interstitial.load")["testDevices"], c.testDevices) << c.flag.dump() << c.tracking;
    }
    device.setAdvertisingTrackingEnabled(true);
    EXPECT_EQ(plugin()->advertisingId(), "6F1A2B3C-4D5E-4F60-8A7B-9C0D1E2F3A4B");

    // "npa" on every kind of request after a non-personalised status, on none otherwise.
    exec("Configure", {"app", "pub", "https://p"});
    // Configure creates the consent object that SetUserPersonalisation needs; without one that
    // action goes unanswered, as the last test shows.
    ads.run();
    // Only NON_PERSONALIZED adds the extra {"npa": "1"}. PERSONALIZED, AD_FREE and UNKNOWN leave
    // extras null, on banner, interstitial and video loads alike.
    for (const auto& [word, extras] : std::vector<std::pair<std::string, Json>>{
             {"NON_PERSONALIZED", {{"npa", "1"}}}, {"PERSONALIZED", nullptr}, {"AD_FREE", nullptr}, {"UNKNOWN", nullptr}}) {
        exec("SetUserPersonalisation", {word});
        exec("CreateBannerAdvert", {"banner", "standard"});
        exec("CreateInterstitialAdvert", {"inter"});
        exec("CreateVideoAdvert", {"video"});
        for (const char* load : {"BannerView.load", "Interstitial.load", "RewardedVideo.load"})
            EXPECT_EQ(lastRequest(load)["extras"], extras) << word << " " << load;
    }
}

TEST_F(PlovixAdTest, CreateBannerAdvertChecksTheUnitThenTheSizeAndMapsSizeNames) {
    // The unit id is checked first, so with no arguments the answer names the unit, not the size.
    // The size must be a string, so false fails.
    const std::pair<Json, std::string> cases[] = {
        {Json::array(), "9 Unit ID not specified"},
        {{"", ""}, "9 Unit ID not specified"},
        {{7, "standard"}, "9 Unit ID not specified"},
        {{"unit"}, "9 Ad size not specified"},
        {{"unit", false}, "9 Ad size not specified"},
    };
    for (const auto& [arguments, expected] : cases) EXPECT_EQ(answer(exec("CreateBannerAdvert", arguments)), expected);
    // No banner object is kept after any of these failures.
    EXPECT_FALSE(plugin()->bannerAD());

    // Names match exactly. A capital letter or a leading space, like any unknown name, gives the
    // same size as "portrait".
    const std::pair<std::string, platform::AdSize> sizes[] = {
        {"portrait", {0, 0, 18}},  {"landscape", {0, 0, 26}},  {"standard", {320, 50, 0}}, {"large", {320, 100, 0}},
        {"medium", {300, 250, 0}}, {"full", {468, 60, 0}},     {"leaderboard", {728, 90, 0}},
        {"Leaderboard", {0, 0, 18}}, {" standard", {0, 0, 18}}, {"anything", {0, 0, 18}},
    };
    for (const auto& [name, size] : sizes) EXPECT_EQ(BannerAdvert::adSizeForName(name), size) << name;
}

TEST_F(PlovixAdTest, ABannerIsBusyWhileLoadingThenShowsPinnedToTheSafeAreaAndHides) {
    // A 34-point bottom inset, which places the banner below.
    platform::SimulatedDevice::shared().setSafeAreaInsets(platform::EdgeInsets{0, 0, 34, 0});
    const auto create = exec("CreateBannerAdvert", {"banner", "portrait"});
    // While the banner is still loading, Show and Hide are refused as busy, and Create stays
    // unanswered until the load ends.
    const auto busyShow = exec("ShowBannerAdvert");
    const auto busyHide = exec("HideBannerAdvert");
    EXPECT_EQ(answer(busyShow), "9 banner is busy");
    EXPECT_EQ(answer(busyHide), "9 banner is busy");
    EXPECT_EQ(answer(create), "none");
    ads.run(1s);
    EXPECT_EQ(answer(create), "1 Banner advert did load");

    // Hiding a banner that was never shown still answers as hidden.
    const auto hideFirst = exec("HideBannerAdvert");
    EXPECT_EQ(answer(hideFirst), "1 Banner Advert hidden");
    const auto show1 = exec("ShowBannerAdvert");
    const auto show2 = exec("ShowBannerAdvert");
    EXPECT_EQ(answer(show1), "1 Banner advert did show");
    EXPECT_EQ(answer(show2), "1 Banner advert did show");
    // Showing twice answers both times but adds the banner to the view only once.
    EXPECT_EQ(bannersOnScreen(), 1u);
    auto banner = plugin()->bannerAD()->banner();
    EXPECT_EQ(ads.vc()->view()->subviews().back(), banner) << "in front of the web view";
    // The banner rests on the bottom of the safe area at full width. In a view 375 wide and 667
    // high, a 50-point banner sits at y = 667 - 34 - 50 = 583.
    EXPECT_EQ(banner->frame(), (platform::Rect{0, 667 - 34 - 50, 375, 50}));
    // Showing adds six constraints to the root view; hiding removes all of them along with the
    // banner, and a second hide answers the same way.
    EXPECT_EQ(ads.vc()->view()->constraints().size(), 6u);

    EXPECT_EQ(answer(exec("HideBannerAdvert")), "1 Banner Advert hidden");
    EXPECT_EQ(answer(exec("HideBannerAdvert")), "1 Banner Advert hidden");
    EXPECT_EQ(bannersOnScreen(), 0u);
    EXPECT_TRUE(ads.vc()->view()->constraints().empty());
}

TEST_F(PlovixAdTest, ABannerLoadFailureGoesToThePageAndItsTextToStandardOutput) {
    // This unit fails after 10 ms with the given text.
    network.setUnit("empty", platform::AdUnitScenario{false, "Request Error: No ad to show.", 10ms});
    testing::internal::CaptureStdout();
    const auto create = exec("CreateBannerAdvert", {"empty", "medium"});
    ads.run(1s);
    // Reports a second failure by hand with the text "again". It is printed too, but the page
    // already has its one answer.
    plugin()->bannerAD()->bannerViewDidFailToReceiveAd(*plugin()->bannerAD()->banner(), platform::Error{"", 0, "again"});
    ads.runUntilIdle();
    // Each failure text is printed on its own line.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Request Error: No ad to show.\nagain\n");
    EXPECT_EQ(answer(create), "9 Banner advert failed to load");
    EXPECT_EQ(ads.answerCount(create), 1u) << "a later report sends nothing";
    EXPECT_EQ(answer(exec("ShowBannerAdvert")), "1 Banner advert did show") << "an empty banner still shows";
}

TEST_F(PlovixAdTest, AReplacedBannerLeavesItsPromiseAndItsPlaceOnScreen) {
    const auto first = exec("CreateBannerAdvert", {"banner", "standard"});
    // A second create before the first load ends replaces the first object, so only the second
    // callback gets an answer.
    const auto second = exec("CreateBannerAdvert", {"banner", "large"});
    ads.run(1s);
    EXPECT_EQ(answer(first), "none");
    EXPECT_EQ(answer(second), "1 Banner advert did load");

    exec("ShowBannerAdvert");
    auto shown = plugin()->bannerAD()->banner();
    // Replaces the shown banner. The old one stays in the view, so after showing the new one there
    // are two, and hiding removes only the new one.
    exec("CreateBannerAdvert", {"banner", "full"});
    ads.run(1s);
    exec("ShowBannerAdvert");
    EXPECT_EQ(bannersOnScreen(), 2u);
    exec("HideBannerAdvert");
    EXPECT_EQ(bannersOnScreen(), 1u);
    EXPECT_EQ(shown->superview(), ads.vc()->view()) << "the replaced banner stays";
}

TEST_F(PlovixAdTest, AnInterstitialLoadsShowsAndAnswersWhenDismissed) {
    network.setPlayer(platform::AdPlayerScenario{2s, true});
    const auto create = exec("CreateInterstitialAdvert", {"inter"});
    // Show while the interstitial is loading is refused as busy.
    const auto busy = exec("ShowInterstitialAdvert");
    EXPECT_EQ(answer(busy), "9 interstitial is busy");
    ads.run(1s);
    EXPECT_EQ(answer(create), "1 Interstitial did load");

    const auto show = exec("ShowInterstitialAdvert");
    // The show presents the ad at once but answers only on dismissal, so a second show meanwhile
    // is busy.
    EXPECT_TRUE(network.presentedAd());
    const auto again = exec("ShowInterstitialAdvert");
    EXPECT_EQ(answer(again), "9 interstitial is busy");
    EXPECT_EQ(answer(show), "none") << "nothing when it comes on screen";
    ads.run(3s);
    EXPECT_EQ(answer(show), "1 Interstitial did hide");

    // Failure: the network's text; a later show waits for a dismissal that never comes.
    network.setUnit("none", platform::AdUnitScenario{false, "No fill for this unit.", 0ms});
    const auto failed = exec("CreateInterstitialAdvert", {"none"});
    ads.run(1s);
    // An interstitial failure answers with the network's own text, unlike the fixed video message
    // below.
    EXPECT_EQ(answer(failed), "9 No fill for this unit.");
    const auto pending = exec("ShowInterstitialAdvert");
    ads.run(5s);
    EXPECT_EQ(answer(pending), "none");
    // The show still waiting keeps the interstitial busy for any later show.
    EXPECT_EQ(answer(exec("ShowInterstitialAdvert")), "9 interstitial is busy");
}

TEST_F(PlovixAdTest, AnInterstitialReplacedWhileLoadingAnswersOnlyTheSecondCommand) {
    // Both creates use the same unit; replacing the object drops the first create's promise.
    const auto first = exec("CreateInterstitialAdvert", {"inter"});
    const auto second = exec("CreateInterstitialAdvert", {"inter"});
    ads.run(1s);
    EXPECT_EQ(answer(first), "none");
    EXPECT_EQ(answer(second), "1 Interstitial did load");
}

TEST_F(PlovixAdTest, AVideoAnswersItsRewardAsTextOrNoRewardAtTheClose) {
    const auto create = exec("CreateVideoAdvert", {"video"});
    EXPECT_EQ(answer(exec("ShowVideoAdvert")), "9 video is busy");
    ads.run(1s);
    EXPECT_EQ(answer(create), "1 Video advert did load");
    const auto show = exec("ShowVideoAdvert");
    ads.run(3s);
    // With the default scenario the reward is coins and "10", sent as one text that holds a JSON
    // array.
    ASSERT_EQ(ads.bridge.answer(show), (BridgeAnswer{1, "[\"coins\",\"10\"]", false})) << "a text, not an array";

    // Two rewards: the last counts; a quote in the type is escaped, a backslash is not.
    exec("CreateVideoAdvert", {"video"});
    ads.run(1s);
    const auto twice = exec("ShowVideoAdvert");
    auto video = plugin()->videoAD();
    // Rewards are reported by hand on the shared RewardedVideo; the later one replaces the first.
    auto& shared = platform::RewardedVideo::shared();
    video->rewardedVideoDidRewardUser(shared, {"first", *platform::DecimalNumber::fromString("1")});
    video->rewardedVideoDidRewardUser(shared, {"co\"in\\s", *platform::DecimalNumber::fromString("2.50")});
    network.closePresentedAd();
    ads.run(1s);
    // The quote in the type comes out as \" while the backslash stays single, and "2.50" is
    // described as "2.5".
    EXPECT_EQ(answer(twice), "1 [\"co\\\"in\\s\",\"2.5\"]");

    // Closed before the end: no reward; the next show starts without one.
    exec("CreateVideoAdvert", {"video"});
    ads.run(1s);
    const auto early = exec("ShowVideoAdvert");
    // Closing after 500 ms ends the show with a failure, and no reward is left stored for the next
    // show.
    ads.run(500ms);
    network.closePresentedAd();
    ads.run(1s);
    EXPECT_EQ(answer(early), "9 close with no reward");
    EXPECT_FALSE(plugin()->videoAD()->reward());

    network.setUnit("bad", platform::AdUnitScenario{false, "SDK text", 0ms});
    const auto failed = exec("CreateVideoAdvert", {"bad"});
    ads.run(1s);
    // A video load failure answers with a fixed text, not the network's "SDK text".
    EXPECT_EQ(answer(failed), "9 Video ad failed to load");
}

TEST_F(PlovixAdTest, AVideoReCreatedWhileShownKeepsEachAnswerWithItsCommand) {
    const auto create = exec("CreateVideoAdvert", {"video"});
    ads.run(1s);
    const auto show = exec("ShowVideoAdvert");
    ads.run(500ms);
    // The new unit takes 3 seconds to load, longer than the rest of the old presentation.
    network.setUnit("slow", platform::AdUnitScenario{true, "", 3s});
    const auto again = exec("CreateVideoAdvert", {"slow"});
    ads.run(2s);  // the old presentation ends: reward and close reach the new object
    EXPECT_EQ(answer(again), "none") << "neither the old reward nor the close answers the new create";
    ads.run(2s);
    // After 4 seconds in total, past the 3-second load, the new create is answered.
    EXPECT_EQ(answer(again), "1 Video advert did load");
    EXPECT_EQ(answer(show), "none") << "the replaced object's promise is dropped";
    // The old presentation's reward does not stay on the new object, so the next show gets the
    // scenario's own reward.
    EXPECT_FALSE(plugin()->videoAD()->reward());
    const auto next = exec("ShowVideoAdvert");
    ads.run(3s);
    EXPECT_EQ(answer(next), "1 [\"coins\",\"10\"]");
}

TEST_F(PlovixAdTest, CommandsWithoutACallbackOrAnObjectAreNotAnswered) {
    // No callback id: no effect at all. "INVALID": the whole work, no answer.
    ads.bridge.send(nullptr, "PlovixAd", "CreateInterstitialAdvert", {"inter"});
    // With a null callback id the action is dropped before any work, so no load is recorded.
    ads.runUntilIdle();
    EXPECT_TRUE(calls("Interstitial.load").empty());
    // With the id "INVALID" the load runs and the object is created, but nothing at all is
    // answered.
    ads.bridge.send("INVALID", "PlovixAd", "CreateInterstitialAdvert", {"inter"});
    ads.run(1s);
    EXPECT_EQ(calls("Interstitial.load").size(), 1u);
    EXPECT_TRUE(plugin()->interstitialAD());
    EXPECT_EQ(ads.bridge.answerCount(), 0u);

    // Actions on objects that do not exist yet stay unanswered.
    for (const char* action : {"ShowBannerAdvert", "HideBannerAdvert", "ShowVideoAdvert", "RequestConsent", "SetUserPersonalisation"})
        EXPECT_EQ(answer(exec(action)), "none") << action;
    EXPECT_EQ(answer(exec("setUserPersonalisation", {"PERSONALIZED"})), "none") << "names are case-sensitive";
}

}  // namespace
