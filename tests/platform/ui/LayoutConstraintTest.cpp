/*
 * Tests the constraint layout engine in a 375×812 window whose root view's safe area follows
 * SimulatedDevice insets. pin() adds a Strip to the root view and ties three of its edges to the
 * safe-area guide, while its height comes from its intrinsic size. Layout happens only when the
 * main run loop runs, so each change is followed by runUntilIdle before frames are checked.
 */
#include <gtest/gtest.h>

#include "platform/core/RunLoop.h"
#include "platform/ui/SimulatedDevice.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

using namespace platform;

namespace {

// A strip as tall as its content and as wide as constraints make it.
class Strip : public View {
public:
    // The height of 50 is used by layout; the width of -1 leaves the width to the left and right
    // pins, as the expected frames show.
    std::optional<Size> intrinsicContentSize() const override { return Size{-1, 50}; }
};

class LayoutConstraintTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_shared<Window>(Rect{0, 0, 375, 812});
        window->setRootViewController(std::make_shared<ViewController>());
        window->makeKeyAndVisible();
        root = window->rootViewController()->view();
    }

    // Pins the strip's left, right and bottom edges to the root view's safe area.
    std::vector<std::shared_ptr<LayoutConstraint>> pin(const std::shared_ptr<View>& strip) {
        // Set before adding, so the strip is placed by the three pins alone.
        strip->setTranslatesAutoresizingMaskIntoConstraints(false);
        root->addSubview(strip);
        auto guide = root->safeAreaLayoutGuide();
        std::vector<std::shared_ptr<LayoutConstraint>> constraints{
            guide->leftAnchor().constraintEqualToAnchor(strip->leftAnchor()),
            guide->rightAnchor().constraintEqualToAnchor(strip->rightAnchor()),
            guide->bottomAnchor().constraintEqualToAnchor(strip->bottomAnchor()),
        };
        LayoutConstraint::activateConstraints(constraints);
        RunLoop::main().runUntilIdle();
        return constraints;
    }

    std::shared_ptr<Window> window;
    std::shared_ptr<View> root;
};

TEST_F(LayoutConstraintTest, AViewPinnedToTheSafeAreaFollowsTheInsetsAndTheSuperviewsSize) {
    SimulatedDevice::shared().setSafeAreaInsets(EdgeInsets{44, 0, 34, 0});
    auto strip = std::make_shared<Strip>();
    const auto constraints = pin(strip);
    // All three constraints end up on the root view.
    EXPECT_EQ(root->constraints().size(), 3u);
    // Bottom inset 34 puts the bottom edge at 778; minus the height 50 gives y = 728, and zero
    // side insets give the full width 375.
    EXPECT_EQ(strip->frame(), (Rect{0, 812 - 34 - 50, 375, 50}));

    // The device turns: new size, insets at the sides.
    SimulatedDevice::shared().setSafeAreaInsets(EdgeInsets{0, 44, 21, 44});
    window->setFrame(Rect{0, 0, 812, 375});
    root->setFrame(Rect{0, 0, 812, 375});
    RunLoop::main().runUntilIdle();
    // Side insets of 44 give x = 44 and width 812 - 88 = 724; y = 375 - 21 - 50 = 304.
    EXPECT_EQ(strip->frame(), (Rect{44, 375 - 21 - 50, 812 - 88, 50}));

    // A constant moves the edge: strip.left = guide.left - (-10).
    LayoutConstraint::deactivateConstraints({constraints[0]});
    LayoutConstraint::activateConstraints(
        {root->safeAreaLayoutGuide()->leftAnchor().constraintEqualToAnchor(strip->leftAnchor(), -10)});
    RunLoop::main().runUntilIdle();
    // 44 + 10 = 54.
    EXPECT_EQ(strip->frame().x(), 54);
}

TEST_F(LayoutConstraintTest, TakingTheViewOutDropsItsConstraints) {
    auto strip = std::make_shared<Strip>();
    const auto constraints = pin(strip);
    // Here the guide has no bottom inset, so y = 812 - 50 = 762.
    EXPECT_EQ(strip->frame(), (Rect{0, 812 - 50, 375, 50}));
    // Removing the strip deactivates every constraint that involves it and takes them off the root
    // view.
    strip->removeFromSuperview();
    EXPECT_TRUE(root->constraints().empty());
    for (const auto& constraint : constraints) EXPECT_FALSE(constraint->isActive());
    strip->removeFromSuperview();  // in no view: nothing changes

    // Constraints between views without a common ancestor stay inactive.
    auto loose = std::make_shared<Strip>();
    // loose is in no view hierarchy, so it and root share no ancestor.
    auto constraint = root->leftAnchor().constraintEqualToAnchor(loose->leftAnchor());
    LayoutConstraint::activateConstraints({constraint});
    EXPECT_FALSE(constraint->isActive());
}

}  // namespace
