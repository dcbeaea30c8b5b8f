/*
 * Drives BRSWKWebViewUIDelegate's JavaScript alert, confirm and prompt panels through a launched
 * app's simulated page and checks the AlertController each presents: the title from the app's
 * display name, the message, the localized OK and Cancel buttons, and the answer passed back to
 * the page. The fixture's launch selects the newer engine and keeps its page, while panel() reads
 * whatever sits on top of the window's presentation stack. Tests tap a button, check the answer,
 * then run the queue so the dismissal finishes before the next panel is opened.
 */
#include <gtest/gtest.h>

#include "Plugins/wkwebview-engine/BRSWKWebViewEngine.h"
#include "Plugins/wkwebview-engine/BRSWKWebViewUIDelegate.h"
#include "platform/core/Bundle.h"
#include "platform/core/Process.h"
#include "platform/core/PropertyList.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Window.h"
#include "platform/web/SimulatedPage.h"
#include "shell/internal/BRSViewController.h"
#include "tests/support/AppHarness.h"

using platform::AlertController;
using platform::SimulatedPage;

namespace {

// Collects button titles in the order the panel lists them, which is the order tapButton indexes.
std::vector<std::string> labels(const AlertController& panel) {
    std::vector<std::string> result;
    for (const auto& action : panel.actions()) result.push_back(action.title);
    return result;
}

class WKWebViewUIDelegateTest : public ::testing::Test {
public:
    void launch(const std::function<void(AppHarness&)>& configure = {}) {
        app.registerClass<BRSWKWebViewEngine>("BRSWKWebViewEngine").preference("BriselWebViewEngine", "BRSWKWebViewEngine");
        if (configure) configure(app);
        app.launch();
        app.runUntilIdle();
        auto engine = std::dynamic_pointer_cast<BRSWKWebViewEngine>(app.viewController()->webViewEngine());
        ASSERT_TRUE(engine);
        page = SimulatedPage::of(*engine->engineWebView());
    }

    // The panel on top of the window's presentation stack, if any.
    std::shared_ptr<AlertController> panel() const {
        // Null when the top controller is not an AlertController, such as the root or another
        // presented controller.
        return std::dynamic_pointer_cast<AlertController>(app.appDelegate()->window()->topViewController());
    }

    AppHarness app;
    std::shared_ptr<SimulatedPage> page;
};

TEST_F(WKWebViewUIDelegateTest, AlertAnswersOnlyAfterOKAndIsThenDismissed) {
    launch();
    bool answered = false;
    page->runAlertPanel("Level complete", [&] { answered = true; });
    app.runUntilIdle();

    auto shown = panel();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->title(), "Test App");
    EXPECT_EQ(shown->message(), "Level complete");
    EXPECT_EQ(shown->preferredStyle(), platform::AlertControllerStyle::Alert);
    EXPECT_EQ(labels(*shown), std::vector<std::string>{"OK"});
    EXPECT_EQ(shown->actions()[0].style, platform::AlertActionStyle::Default);
    EXPECT_FALSE(answered);

    // Tapping answers the page synchronously; the panel only starts to dismiss and leaves once the
    // queue runs.
    shown->tapButton(0);
    EXPECT_TRUE(answered);  // the page hears first, the panel goes afterwards
    EXPECT_TRUE(shown->isBeingDismissed());
    app.runUntilIdle();
    EXPECT_FALSE(panel());
}

TEST_F(WKWebViewUIDelegateTest, ConfirmAndPromptAnswerWithTheTappedButton) {
    launch();
    // Button 0 is OK and answers true; button 1 is Cancel and answers false.
    for (auto [button, expected] : {std::pair{0, true}, std::pair{1, false}}) {
        std::optional<bool> answer;
        page->runConfirmPanel("Quit?", [&](bool ok) { answer = ok; });
        app.runUntilIdle();
        ASSERT_TRUE(panel());
        EXPECT_EQ(labels(*panel()), (std::vector<std::string>{"OK", "Cancel"}));
        panel()->tapButton(static_cast<std::size_t>(button));
        EXPECT_EQ(answer, expected);
        app.runUntilIdle();
    }

    // The field starts with the default text, or empty when there is none; OK answers with
    // whatever the field holds, even empty, and Cancel answers nullopt.
    struct Case {
        std::optional<std::string> defaultText;
        std::optional<std::string> typed;  // nullopt: the field is left as it is
        std::size_t button;
        std::optional<std::string> expected;
    } cases[] = {
        {"Player 1", std::nullopt, 0, "Player 1"},
        {"Player 1", "Ada", 0, "Ada"},
        {"Player 1", "", 0, ""},
        {std::nullopt, std::nullopt, 0, ""},
        {"Player 1", "Ada", 1, std::nullopt},
    };
    for (const auto& c : cases) {
        bool answered = false;
        // Starts at a sentinel so that a nullopt answer can be told apart from no answer at all.
        std::optional<std::string> answer = "unset";
        page->runTextInputPanel("Your name?", c.defaultText, [&](std::optional<std::string> text) {
            answered = true;
            answer = std::move(text);
        });
        app.runUntilIdle();
        auto shown = panel();
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->message(), "Your name?");
        EXPECT_EQ(labels(*shown), (std::vector<std::string>{"OK", "Cancel"}));
        ASSERT_EQ(shown->textFields().size(), 1u);
        EXPECT_EQ(shown->textFields()[0].text, c.defaultText.value_or(""));
        if (c.typed) shown->textFields()[0].text = *c.typed;
        shown->tapButton(c.button);
        EXPECT_TRUE(answered);
        EXPECT_EQ(answer, c.expected);
        app.runUntilIdle();
    }
}

TEST_F(WKWebViewUIDelegateTest, LabelsComeFromTheAppsTranslations) {
    launch([](AppHarness& harness) {
        // Button labels are looked up in the bundle's English strings file, so this file turns OK
        // into Gut and Cancel into Abbrechen.
        writeFile(harness.bundlePath() + "/en.lproj/Localizable.strings", "\"OK\" = \"Gut\";\n\"Cancel\" = \"Abbrechen\";\n");
    });
    // A null completion is accepted and the panel is still shown.
    page->runConfirmPanel("Quit?", nullptr);
    app.runUntilIdle();
    ASSERT_TRUE(panel());
    EXPECT_EQ(labels(*panel()), (std::vector<std::string>{"Gut", "Abbrechen"}));
    panel()->tapButton(1);
    app.runUntilIdle();
}

TEST_F(WKWebViewUIDelegateTest, PanelsHaveNoTitleWithoutADisplayName) {
    launch([](AppHarness& harness) {
        harness.beforeLaunch([&harness] {
            const std::string path = harness.bundlePath() + "/Info.plist";
            auto info = platform::readPropertyList(path);
            ASSERT_TRUE(info);
            info->erase("CFBundleDisplayName");
            ASSERT_FALSE(platform::writePropertyList(path, *info));
            // setMain makes the app read the edited Info.plist, which no longer has a display
            // name, so panels get no title rather than an empty one.
            platform::Bundle::setMain(harness.bundlePath());
        });
    });
    page->runAlertPanel("Hello", nullptr);
    app.runUntilIdle();
    ASSERT_TRUE(panel());
    EXPECT_FALSE(panel()->title());
    panel()->tapButton(0);
    app.runUntilIdle();
}

TEST_F(WKWebViewUIDelegateTest, PanelAboveAnotherPresentedControllerStillAnswers) {
    launch();
    auto root = app.appDelegate()->window()->rootViewController();
    auto cover = std::make_shared<platform::ViewController>();
    // Another controller is already presented, so the panel must go on top of it rather than on
    // the root.
    root->presentViewController(cover, false);
    app.runUntilIdle();
    ASSERT_EQ(root->presentedViewController(), cover);

    std::optional<bool> answer;
    page->runConfirmPanel("Quit?", [&](bool ok) { answer = ok; });
    app.runUntilIdle();
    ASSERT_TRUE(panel());
    EXPECT_EQ(panel()->presentingViewController(), cover);
    panel()->tapButton(0);
    EXPECT_EQ(answer, true);
    app.runUntilIdle();
    // Dismissing the panel leaves the cover on top, as it was before.
    EXPECT_EQ(app.appDelegate()->window()->topViewController(), cover);
}

TEST_F(WKWebViewUIDelegateTest, AlertOpenedFromTheLastAnswerWaitsForTheDismissal) {
    launch();
    int answers = 0;
    // The second alert is opened from inside the first one's completion, while the first panel is
    // still on screen.
    page->runAlertPanel("first", [&] {
        ++answers;
        page->runAlertPanel("second", [&] { ++answers; });
    });
    app.runUntilIdle();
    panel()->tapButton(0);
    app.runUntilIdle();

    auto second = panel();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->message(), "second");
    // The second completion has not run; only tapping the second panel runs it.
    EXPECT_EQ(answers, 1);
    second->tapButton(0);
    EXPECT_EQ(answers, 2);
    app.runUntilIdle();
}

TEST(WKWebViewUIDelegateWithoutWindowTest, PanelsThatCannotBeShownAnswerAtOnceWithCancel) {
    // Uses a bare web view with no window, resetting process state on both sides so nothing leaks
    // into other tests.
    platform::resetProcessState();
    {
        platform::LogCapture log;
        auto webView = platform::WebView::create({0, 0, 320, 480});
        BRSWKWebViewUIDelegate delegate("Game");
        bool alerted = false;
        std::optional<bool> confirmed;
        std::optional<std::string> prompted = "unset";
        // With no window to present on, each completion runs at once: the alert just completes,
        // confirm answers false, the prompt answers nullopt, and nothing is logged.
        delegate.runJavaScriptAlertPanel(*webView, "a", {}, platform::AlertPanelCompletion("alert", [&] { alerted = true; }));
        delegate.runJavaScriptConfirmPanel(*webView, "c", {},
                                           platform::ConfirmPanelCompletion("confirm", [&](bool ok) { confirmed = ok; }));
        delegate.runJavaScriptTextInputPanel(
            *webView, "p", "x", {},
            platform::TextInputPanelCompletion("prompt", [&](std::optional<std::string> t) { prompted = t; }));
        EXPECT_TRUE(alerted);
        EXPECT_EQ(confirmed, false);
        EXPECT_EQ(prompted, std::nullopt);
        EXPECT_TRUE(log.lines().empty());
    }
    platform::resetProcessState();
}

}  // namespace
