/*
 * Exercises the simulated advertising SDK under a manual clock, so loading, playback and dismissal
 * move forward only when a test drives the main run loop for a span of time. One delegate object
 * implements all three advert delegate interfaces and turns each callback into a text line, so a
 * test can compare the exact order of reports. The shared simulated network is scripted in three
 * ways: per unit, for a single call, and for the player. It also records the arguments of each
 * load. TearDown resets process state and removes the clock after every test, since the network
 * and the rewarded video are reached through shared accessors.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/ads/BannerView.h"
#include "platform/ads/Interstitial.h"
#include "platform/ads/RewardedVideo.h"
#include "platform/ads/SimulatedAdNetwork.h"
#include "platform/core/Clock.h"
#include "platform/core/Process.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/ViewController.h"

using namespace platform;
using namespace std::chrono_literals;

namespace {

// Records every report as one line.
struct Reports : BannerViewDelegate, InterstitialDelegate, RewardedVideoDelegate {
    // Lines are kept in arrival order, and the tests compare the whole vector, so an extra or
    // reordered callback fails them.
    std::vector<std::string> lines;
    void bannerViewDidReceiveAd(BannerView&) override { lines.push_back("banner loaded"); }
    void bannerViewDidFailToReceiveAd(BannerView&, const Error& e) override { lines.push_back("banner failed: " + e.description); }
    void interstitialDidReceiveAd(Interstitial&) override { lines.push_back("interstitial loaded"); }
    void interstitialDidFailToReceiveAd(Interstitial&, const Error& e) override {
        lines.push_back("interstitial failed: " + e.description);
    }
    void interstitialDidDismissScreen(Interstitial&) override { lines.push_back("interstitial dismissed"); }
    void rewardedVideoDidReceiveAd(RewardedVideo&) override { lines.push_back("video loaded"); }
    void rewardedVideoDidFailToLoad(RewardedVideo&, const Error& e) override { lines.push_back("video failed: " + e.description); }
    void rewardedVideoDidRewardUser(RewardedVideo&, const AdReward& r) override {
        // The amount is written with DecimalNumber::description, so a reward parsed from "2.50"
        // shows as "reward gems 2.5".
        lines.push_back("reward " + r.type + " " + r.amount.description());
    }
    void rewardedVideoDidClose(RewardedVideo&) override { lines.push_back("video closed"); }
};

class AdsSdkTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The manual clock is installed before any advert exists, so each delay a load or player
        // schedules is measured on time that moves only through run().
        setClock(clock);
    }
    void TearDown() override {
        // Teardown undoes SetUp in reverse order: process state is reset first, and the clock is
        // removed last.
        resetProcessState();
        setClock(nullptr);
    }
    // The first test expects a callback that falls due exactly at the end of a span to fire in
    // that span: nothing happens at 999ms, and the report arrives after 1ms more.
    void run(Duration span) { RunLoop::main().runFor(span); }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    // Delegates are handed to adverts as shared pointers; this fixture keeps its own reference for
    // the whole test.
    std::shared_ptr<Reports> reports = std::make_shared<Reports>();
    // Scenarios set on this reference apply to every advert the test creates.
    SimulatedAdNetwork& network = SimulatedAdNetwork::shared();
    // This is the root view controller that full-screen adverts present on. It starts with nothing
    // presented.
    std::shared_ptr<ViewController> host = std::make_shared<ViewController>();
};

TEST_F(AdsSdkTest, LoadsReportOnALaterTurnAfterTheUnitsDelayAndAreRecorded) {
    network.setUnit("slow", AdUnitScenario{true, "", 1s});
    network.setUnit("empty", AdUnitScenario{false, "No fill", 0ms});
    auto banner = std::make_shared<BannerView>(kAdSizeLeaderboard);
    banner->setAdUnitId("slow");
    banner->setDelegate(reports);
    auto request = AdRequest::request();
    request->setTestDevices({"DEVICE"});
    banner->load(*request);
    auto interstitial = std::make_shared<Interstitial>("empty");
    interstitial->setDelegate(reports);
    interstitial->load(AdRequest());
    EXPECT_TRUE(reports->lines.empty()) << "never inside the call";
    // runUntilIdle runs the turns already queued without advancing the clock, so only the 0ms
    // interstitial failure can report here, not the banner's 1s load.
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(reports->lines, std::vector<std::string>{"interstitial failed: No fill"}) << "a zero delay is a later turn";
    run(999ms);
    EXPECT_EQ(reports->lines.size(), 1u);
    run(1ms);
    EXPECT_EQ(reports->lines.back(), "banner loaded");
    EXPECT_TRUE(banner->hasAd());

    // A load scripted for one call comes before the unit's scenario, then the scenario holds again.
    network.queueLoad("slow", AdUnitScenario{false, "scripted", 0ms});
    // These are two back-to-back loads. The first consumes the queued 0ms failure and the second
    // falls back to the unit's 1s success, so within run(1s) the failure reports before the new
    // success.
    banner->load(AdRequest());
    banner->load(AdRequest());
    run(1s);
    EXPECT_EQ(reports->lines, (std::vector<std::string>{"interstitial failed: No fill", "banner loaded",
                                                        "banner failed: scripted", "banner loaded"}));
    const auto loads = network.calls("BannerView.load");
    // There are three banner loads in all: the first one, made with the test device, and the two
    // above.
    ASSERT_EQ(loads.size(), 3u);
    // The size is recorded as a three-element array for kAdSizeLeaderboard, and extras is null
    // because that request set only test devices.
    EXPECT_EQ(loads[0].arguments, (Json{{"unitId", "slow"},
                                        {"size", {728, 90, 0}},
                                        {"request", {{"testDevices", {"DEVICE"}}, {"extras", nullptr}}}}));
}

// The banner never gets a unit id, and the interstitial's unit has no scenario set. The test
// expects that no report reaches the fixture's delegate and that the banner, still owned, finishes
// loading within 1s.
TEST_F(AdsSdkTest, AFreedDelegateOrAdvertReceivesNothing) {
    auto gone = std::make_shared<Reports>();
    auto banner = std::make_shared<BannerView>(kAdSizeBanner);
    banner->setDelegate(gone);
    banner->load(AdRequest());
    auto interstitial = std::make_shared<Interstitial>("unit");
    interstitial->setDelegate(reports);
    interstitial->load(AdRequest());
    // Both are released before any load can report, since reports never arrive inside the load
    // call.
    gone.reset();
    interstitial.reset();
    run(1s);
    EXPECT_TRUE(reports->lines.empty());
    EXPECT_TRUE(banner->hasAd()) << "the banner itself still loads";
}

// Loading "b" 100ms into "a"'s 500ms delay replaces that load. "a" then reports to neither
// delegate, and "b"'s failure, due 800ms after its own load, goes to the delegate set just before
// it.
TEST_F(AdsSdkTest, ANewRewardedLoadSupersedesAPendingOneAndReportsGoToTheCurrentDelegate) {
    auto& video = RewardedVideo::shared();
    auto first = std::make_shared<Reports>();
    video.setDelegate(first);
    network.setUnit("a", AdUnitScenario{true, "", 500ms});
    network.setUnit("b", AdUnitScenario{false, "none", 800ms});
    video.loadRequest(AdRequest(), "a");
    run(100ms);
    video.setDelegate(reports);
    video.loadRequest(AdRequest(), "b");
    run(2s);
    EXPECT_TRUE(first->lines.empty());
    EXPECT_EQ(reports->lines, std::vector<std::string>{"video failed: none"});
    // The video is unready because its current load failed, even though the superseded load would
    // have succeeded.
    EXPECT_FALSE(video.isReady());
}

TEST_F(AdsSdkTest, FullScreenAdvertsShowOnceCloseByThemselvesAndUnreadyOnesReportNothing) {
    // The player plays for 3s with the reward on. The interstitial dismisses itself at the end
    // without any user action.
    network.setPlayer(AdPlayerScenario{3s, true});
    auto interstitial = std::make_shared<Interstitial>("unit");
    interstitial->setDelegate(reports);
    interstitial->presentFromRootViewController(host);  // not loaded: nothing
    interstitial->load(AdRequest());
    run(1s);
    ASSERT_TRUE(interstitial->isReady());
    interstitial->presentFromRootViewController(host);
    EXPECT_FALSE(interstitial->isReady()) << "good for one presentation";
    EXPECT_EQ(host->presentedViewController(), network.presentedAd());
    // Dismissal falls due 3s after presenting, so at 2999ms only the load has reported; the next
    // second crosses the deadline.
    run(2999ms);
    EXPECT_EQ(reports->lines, std::vector<std::string>{"interstitial loaded"});
    run(1s);
    EXPECT_EQ(reports->lines.back(), "interstitial dismissed");
    // The dismissal also takes the advert off the host.
    EXPECT_FALSE(host->presentedViewController());
    interstitial->presentFromRootViewController(host);  // used: nothing
    run(5s);
    EXPECT_EQ(reports->lines.size(), 2u);
    EXPECT_FALSE(network.presentedAd());
}

TEST_F(AdsSdkTest, AVideoGrantsItsRewardBeforeTheCloseOnlyWhenWatchedToTheEnd) {
    auto& video = RewardedVideo::shared();
    video.setDelegate(reports);
    // The reward is built from text; its description is expected to drop the trailing zero.
    network.setReward(AdReward{"gems", *DecimalNumber::fromString("2.50")});
    video.presentFromRootViewController(host);  // not loaded: nothing
    video.loadRequest(AdRequest(), "v");
    run(1s);
    video.presentFromRootViewController(host);
    // The 3s run lets playback reach its end, so the reward report comes before the close.
    run(3s);
    EXPECT_EQ(reports->lines, (std::vector<std::string>{"video loaded", "reward gems 2.5", "video closed"}));

    // Closed by the user (its close button) before the end: no reward.
    reports->lines.clear();
    video.loadRequest(AdRequest(), "v");
    run(1s);
    video.presentFromRootViewController(host);
    run(500ms);
    auto screen = network.presentedAd();
    ASSERT_TRUE(screen);
    std::shared_ptr<Button> close;
    // The close control is taken as the last Button among the advert screen's direct subviews.
    for (const auto& subview : screen->view()->subviews())
        if (auto button = std::dynamic_pointer_cast<Button>(subview)) close = button;
    ASSERT_TRUE(close);
    // Tapping close 500ms into playback ends it early, so the video closes without granting the
    // reward.
    close->sendActions();
    run(100ms);
    EXPECT_EQ(reports->lines, (std::vector<std::string>{"video loaded", "video closed"}));

    // Watching without the reward in the scenario.
    reports->lines.clear();
    // Here playback lasts 1s and the reward is off: watching to the end still reports only the
    // close.
    network.setPlayer(AdPlayerScenario{1s, false});
    video.loadRequest(AdRequest(), "v");
    run(1s);
    video.presentFromRootViewController(host);
    run(2s);
    EXPECT_EQ(reports->lines, (std::vector<std::string>{"video loaded", "video closed"}));
}

// The host is already presenting another controller, so the advert cannot be shown. The host keeps
// showing the other controller, the interstitial stays ready, and even 5s later nothing is
// reported beyond the load.
TEST_F(AdsSdkTest, APresentationThePlatformRefusesShowsNothingAndKeepsTheAdvertReady) {
    auto other = std::make_shared<ViewController>();
    host->presentViewController(other, false);
    auto interstitial = std::make_shared<Interstitial>("unit");
    interstitial->setDelegate(reports);
    interstitial->load(AdRequest());
    run(1s);
    interstitial->presentFromRootViewController(host);
    EXPECT_TRUE(interstitial->isReady());
    EXPECT_EQ(host->presentedViewController(), other);
    run(5s);
    EXPECT_EQ(reports->lines, std::vector<std::string>{"interstitial loaded"});
}

// Each good input maps to the shortest plain form: leading zeros and trailing fraction zeros are
// dropped, a bare leading or trailing point is normalised (".5" to "0.5", "5." to "5"), and
// negative zero prints as "0".
TEST(DecimalNumberTest, DescriptionIsTheShortestPlainForm) {
    const std::pair<const char*, const char*> cases[] = {
        {"10", "10"}, {"010", "10"}, {"2.50", "2.5"}, {".5", "0.5"}, {"5.", "5"}, {"-0.0", "0"}, {"-1.25", "-1.25"}, {"0", "0"},
    };
    for (const auto& [text, description] : cases) {
        auto number = DecimalNumber::fromString(text);
        ASSERT_TRUE(number) << text;
        EXPECT_EQ(number->description(), description) << text;
    }
    // fromString is expected to reject empty text, a lone sign or point, an exponent, two points,
    // leading space, a plus sign and words.
    for (const char* bad : {"", "-", ".", "1e3", "1.2.3", " 1", "+1", "ten"}) EXPECT_FALSE(DecimalNumber::fromString(bad)) << bad;
}

}  // namespace
