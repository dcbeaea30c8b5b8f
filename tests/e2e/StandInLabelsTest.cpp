// The stand-in adverts and consent form on the real display, on the narrow 375-point screen: every
// label shows its whole text inside its frame.
#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <vector>

#include "platform/ads/BannerView.h"
#include "platform/ads/RewardedVideo.h"
#include "platform/ads/SimulatedAdNetwork.h"
#include "platform/consent/ConsentForm.h"
#include "platform/consent/ConsentInformation.h"
#include "platform/consent/SimulatedConsentService.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/web-gtk/GtkDisplay.h"
#include "tests/e2e/E2eApp.h"

namespace {

// The engine name is a named array so that it can serve as the AppTest template argument.
constexpr char kNewerEngine[] = "BRSWKWebViewEngine";
using StandInLabelsTest = e2e::AppTest<kNewerEngine>;

// Rounds a point value to the nearest whole pixel. For example, 320.4 becomes 320 and 49.5 becomes
// 50.
int pixels(double value) { return static_cast<int>(value + 0.5); }

// Waits until each label below `root` is drawn at its frame, then compares the extent of the text
// as the display set it out with the frame: nothing cut off, nothing outside.
void expectWholeTexts(const platform::View& root) {
    // The recursive walk goes depth first over the subviews of `root`, so `root` itself is never
    // checked. Only labels with non-empty text are collected, and the std::function lets the
    // lambda call itself.
    std::vector<std::shared_ptr<platform::Label>> labels;
    std::function<void(const platform::View&)> find = [&](const platform::View& view) {
        for (const auto& subview : view.subviews()) {
            if (auto label = std::dynamic_pointer_cast<platform::Label>(subview); label && !label->text().empty())
                labels.push_back(label);
            find(*subview);
        }
    };
    find(root);
    // An empty list would let the loop pass with nothing checked, so at least one label must be
    // found.
    ASSERT_FALSE(labels.empty());
    for (const auto& label : labels) {
        SCOPED_TRACE(label->text());
        // The frame is rounded the same way for both width and height, so a 320.4-point frame is
        // compared against 320 pixels.
        const int width = pixels(label->frame().width());
        const int height = pixels(label->frame().height());
        GtkWidget* widget = nullptr;
        // The condition is polled. sync flushes pending display work, and then the last widget
        // mapped for the label must be shown and allocated at the frame's rounded width. Only then
        // does the Pango layout reflect the width the label is drawn at.
        ASSERT_TRUE(e2e::waitFor([&] {
            platform::GtkDisplay::sync();
            const auto widgets = platform::GtkDisplay::widgetsForView(*label);
            if (widgets.empty() || !gtk_widget_get_mapped(widgets.back())) return false;
            widget = widgets.back();
            return gtk_widget_get_allocated_width(widget) == width;
        })) << "drawn at its frame";
        PangoLayout* layout = gtk_label_get_layout(GTK_LABEL(widget));
        PangoRectangle logical{};
        // The logical extents are in pixels and cover the whole laid-out text. Both of its sides
        // must fit inside the frame.
        pango_layout_get_pixel_extents(layout, nullptr, &logical);
        EXPECT_FALSE(pango_layout_is_ellipsized(layout));
        EXPECT_LE(logical.width, width);
        EXPECT_LE(logical.height, height);
        // The layout's text must equal the label's own text, so nothing was replaced or shortened.
        EXPECT_STREQ(pango_layout_get_text(layout), label->text().c_str());
    }
}

TEST_F(StandInLabelsTest, TheAdvertsAndTheConsentFormShowTheirWholeTextsOnTheNarrowScreen) {
    // The expectations hold only for the 375-point width, so the test stops at once on any other
    // screen.
    ASSERT_EQ(platform::Screen::main().bounds().width(), 375);
    platform::GtkDisplay::start();
    auto host = app().harness().viewController();
    auto& network = platform::SimulatedAdNetwork::shared();
    // The one-minute scenario value sets how the simulated player behaves for the rest of the
    // test.
    network.setPlayer(platform::AdPlayerScenario{std::chrono::minutes(1), false});

    // A banner with a unit id of the usual length.
    auto banner = std::make_shared<platform::BannerView>(platform::kAdSizeBanner);
    banner->setAdUnitId("ca-app-pub-3940256099942544/2934735716");
    // The x of 27.5 centres the banner: (375 − 320) / 2 = 27.5.
    banner->setFrame(platform::Rect{27.5, 617, 320, 50});
    host->view()->addSubview(banner);
    banner->load(platform::AdRequest());
    // The banner's labels exist only once an ad has loaded, so the test waits for hasAd first.
    ASSERT_TRUE(e2e::waitFor([&] { return banner->hasAd(); }));
    // Lays the labels out before they are measured. Otherwise their frames may still be
    // zero-sized.
    banner->layoutIfNeeded();
    expectWholeTexts(*banner);
    // Removes the banner from the host view so it does not stay under the ads and form presented
    // later.
    banner->removeFromSuperview();

    // A rewarded video.
    auto& video = platform::RewardedVideo::shared();
    video.loadRequest(platform::AdRequest(), "ca-app-pub-3940256099942544/1712485313");
    ASSERT_TRUE(e2e::waitFor([&] { return video.isReady(); }));
    video.presentFromRootViewController(host);
    // Waits until the presented ad has finished presenting, so its view has its final layout.
    ASSERT_TRUE(e2e::waitFor([&] { return network.presentedAd() && !network.presentedAd()->isBeingPresented(); }));
    expectWholeTexts(*network.presentedAd()->view());
    ASSERT_TRUE(network.closePresentedAd());
    // The host must have no presented controller left before the consent form can be presented on
    // it.
    ASSERT_TRUE(e2e::waitFor([&] { return !host->presentedViewController(); }));

    // The consent form with all three choices and a long privacy address.
    auto& consent = platform::SimulatedConsentService::shared();
    auto scenario = consent.scenario();
    // formChoiceDelay is set to one minute. The test then makes the choice itself after the labels
    // are checked.
    scenario.formChoiceDelay = std::chrono::minutes(1);
    consent.setScenario(scenario);
    auto form = platform::ConsentForm::withPrivacyPolicyUrl(
        *platform::Url::parse("https://www.example-games.com/legal/privacy-policy.html"));
    form->setShouldOfferPersonalizedAds(true);
    form->setShouldOfferNonPersonalizedAds(true);
    form->setShouldOfferAdFree(true);
    bool loaded = false;
    // `loaded` becomes true only when the load completes without an error.
    form->load([&](std::optional<platform::Error> error) { loaded = !error; });
    ASSERT_TRUE(e2e::waitFor([&] { return loaded; }));
    bool dismissed = false;
    form->presentFromViewController(host, [&](std::optional<platform::Error>, bool) { dismissed = true; });
    // The presented form is expected right after the present call, before any waiting.
    ASSERT_TRUE(platform::ConsentForm::presentedForm());
    expectWholeTexts(*platform::ConsentForm::presentedForm()->view());
    // Choosing "personalized" dismisses the form. The test then waits for the dismissal callback
    // and an empty host before it stops the display.
    ASSERT_TRUE(platform::ConsentForm::choose("personalized"));
    ASSERT_TRUE(e2e::waitFor([&] { return dismissed && !host->presentedViewController(); }));
    platform::GtkDisplay::stop();
}

}  // namespace
