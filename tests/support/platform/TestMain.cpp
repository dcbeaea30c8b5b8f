// The main function of every test program: GoogleTest, with the process-wide state (run loop,
// notification centre, user defaults, device, ...) reset before each test and after it, so no
// fixture has to do it by hand.

#include <gtest/gtest.h>

#include "platform/core/Process.h"

namespace {

class ResetProcessStateEachTest : public ::testing::EmptyTestEventListener {
    // Before the fixture is made and after it is gone.
    void OnTestStart(const ::testing::TestInfo&) override { platform::resetProcessState(); }
    void OnTestEnd(const ::testing::TestInfo&) override { platform::resetProcessState(); }
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ResetProcessStateEachTest);
    return RUN_ALL_TESTS();
}
