/*
 * Checks that the Vibration feature, reached through the bridge and routed to BRSVibration, plays
 * the same system sound for each vibrate call whatever arguments it gets, and sends no answer back
 * to the page.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/SimulatedDevice.h"
#include "Plugins/vibration/BRSVibration.h"
#include "tests/support/BridgedApp.h"

namespace {

TEST(VibrationTest, VibratePlaysTheVibrationSoundAndAnswersNothing) {
    BridgedApp t;
    t.app.registerClass<BRSVibration>("BRSVibration").feature("Vibration", "BRSVibration");
    t.launch();

    t.bridge.exec("Vibration", "vibrate");
    t.bridge.exec("Vibration", "vibrate", {"ignored"});
    t.runUntilIdle();
    EXPECT_EQ(t.app.device().playedSounds(), (std::vector<platform::SystemSoundId>{4095, 4095}));
    EXPECT_EQ(t.bridge.answerCount(), 0u);
}

}  // namespace
