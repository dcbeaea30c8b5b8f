/*
 * Tests alert panels presented from a root view controller in a key window, with the main run loop
 * driven by hand so presentation and dismissal complete only at runUntilIdle. The presentation
 * hook reports each alert once it is on screen, and tapButton stands in for a user tap by index.
 * The tests cover handler order, taps during dismissal or before presentation finishes, and
 * refusal of a second panel.
 */
#include <gtest/gtest.h>

#include "platform/core/RunLoop.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

using namespace platform;

namespace {

class AlertControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_shared<Window>(Screen::main().bounds());
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }

    std::shared_ptr<ViewController> root = std::make_shared<ViewController>();
    std::shared_ptr<Window> window;
    std::vector<std::string> events;
};

TEST_F(AlertControllerTest, TappedButtonRunsItsHandlerThenDismisses) {
    auto alert = AlertController::make("Title", "Message");
    alert->addAction({"OK", AlertActionStyle::Default, [&] { events.push_back("OK"); }});
    alert->addAction({"Cancel", AlertActionStyle::Default, [&] { events.push_back("Cancel"); }});
    std::shared_ptr<AlertController> shown;
    // The hook keeps the alert it is given, so the test can read its actions as shown.
    AlertController::setPresentationHook([&](const std::shared_ptr<AlertController>& a) { shown = a; });

    root->presentViewController(alert, true);
    EXPECT_EQ(shown, nullptr);  // announced once on screen
    RunLoop::main().runUntilIdle();
    ASSERT_EQ(shown, alert);
    ASSERT_EQ(shown->actions().size(), 2u);
    EXPECT_EQ(shown->actions()[1].title, "Cancel");

    // Index 2 is past the two actions, so the tap is refused and no handler runs.
    EXPECT_FALSE(alert->tapButton(2));
    // Tapping "Cancel" runs its handler at once and starts the dismissal; only the run loop
    // finishes it.
    EXPECT_TRUE(alert->tapButton(1));
    EXPECT_EQ(events, std::vector<std::string>{"Cancel"});
    EXPECT_TRUE(alert->isBeingDismissed());
    EXPECT_FALSE(alert->tapButton(0));  // the panel is going away
    RunLoop::main().runUntilIdle();
    // The refused tap on index 0 ran nothing, and once the run loop is idle the root presents
    // nothing.
    EXPECT_EQ(events, std::vector<std::string>{"Cancel"});
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(AlertControllerTest, TappedBeforeThePresentationCompletesStillEndsDismissed) {
    auto alert = AlertController::make(std::nullopt, "Message");
    // A null handler is accepted; tapping this button then only dismisses.
    alert->addAction({"OK", AlertActionStyle::Default, nullptr});
    alert->addTextField([](AlertTextField& field) { field.text = "default"; });
    EXPECT_EQ(alert->title(), std::nullopt);
    EXPECT_EQ(alert->textFields().at(0).text, "default");

    root->presentViewController(alert, true);
    // The tap lands while the animated presentation is still pending on the run loop, yet it is
    // accepted and the alert still ends dismissed.
    EXPECT_TRUE(alert->tapButton(0));
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(root->presentedViewController(), nullptr);
    // One subview is left in the window once both steps have run.
    EXPECT_EQ(window->subviews().size(), 1u);
}

TEST_F(AlertControllerTest, SecondPanelWhileOneIsShownIsNotPresented) {
    auto first = AlertController::make("1", "first");
    auto second = AlertController::make("2", "second");
    int announced = 0;
    AlertController::setPresentationHook([&](const std::shared_ptr<AlertController>&) { ++announced; });
    root->presentViewController(first, true);
    // Presenting while first is still shown is ignored: the hook fires once and first stays the
    // presented controller.
    root->presentViewController(second, true);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(root->presentedViewController(), first);
}

}  // namespace
