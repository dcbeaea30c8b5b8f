#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/SimulatedDevice.h"
#include "platform/web/SimulatedPage.h"
#include "shell/BRSViewController.h"
#include "tests/support/AppHarness.h"
#include "tests/support/BridgePage.h"

namespace {

TEST(VibrationTest, VibratePlaysTheVibrationSoundAndAnswersNothing) {
    AppHarness app;
    app.feature("Vibration", "BRSVibration").launch();
    BridgePage bridge;
    bridge.attach(*platform::SimulatedPage::of(*app.viewController()->webView()));
    app.runUntilIdle();

    bridge.exec("Vibration", "vibrate");
    bridge.exec("Vibration", "vibrate", {"ignored"});
    app.runUntilIdle();
    EXPECT_EQ(app.device().playedSounds(), (std::vector<platform::SystemSoundId>{4095, 4095}));
    EXPECT_EQ(bridge.answerCount(), 0u);
}

}  // namespace
