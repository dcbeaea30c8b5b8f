#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "platform/core/Process.h"
#include "platform/core/RunLoop.h"

using namespace platform;
using namespace std::chrono_literals;

class RunLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock = std::make_shared<ManualClock>();
        setClock(clock);
    }
    void TearDown() override {
        resetProcessState();
        setClock(nullptr);
    }
    std::shared_ptr<ManualClock> clock;
    RunLoop& loop = RunLoop::main();
};

TEST_F(RunLoopTest, PostsRunInOneFifoOnLaterTurnsNeverInline) {
    std::string order;
    loop.post([&] {
        order += "a";
        loop.post([&] { order += "c"; });           // posted from the main thread: still later
        loop.postDelayed(0ms, [&] { order += "d"; });  // a zero delay joins the same FIFO
        order += "b";
    });
    EXPECT_EQ(order, "");
    loop.runUntilIdle();
    EXPECT_EQ(order, "abcd");
}

TEST_F(RunLoopTest, TheFifoCountTellsWhetherATaskIsStillTheNewest) {
    bool insideTask = false;
    const auto mine = loop.post([&] { insideTask = loop.runningTask(); });
    EXPECT_EQ(loop.fifoCount(), mine);
    EXPECT_FALSE(loop.runningTask());

    loop.postDelayed(5ms, [] {});
    EXPECT_EQ(loop.fifoCount(), mine) << "a timer joins the FIFO only when it comes due";
    clock->advance(5ms);
    loop.runUntilIdle();
    EXPECT_GT(loop.fifoCount(), mine);
    EXPECT_TRUE(insideTask);

    const auto next = loop.post([] {});
    loop.postDelayed(0ms, [] {});
    EXPECT_EQ(loop.fifoCount(), next + 1);
    loop.reset();
    EXPECT_GT(loop.fifoCount(), next + 1) << "what was newest is gone";
}

TEST_F(RunLoopTest, DelayedTasksFollowTheClock) {
    std::string order;
    loop.postDelayed(20ms, [&] { order += "2"; });
    loop.postDelayed(10ms, [&] { order += "1"; });
    auto cancelled = loop.postDelayed(15ms, [&] { order += "x"; });
    loop.cancel(cancelled);
    loop.runUntilIdle();
    EXPECT_EQ(order, "");
    loop.runFor(10ms);
    EXPECT_EQ(order, "1");
    loop.runFor(10ms);
    EXPECT_EQ(order, "12");
}

TEST_F(RunLoopTest, PostsFromOtherThreadsAndTheGlobalQueue) {
    std::atomic<int> ran{0};
    for (int i = 0; i < 100; ++i)
        dispatchGlobalAsync([&] { dispatchMainAsync([&] { ++ran; }); });
    EXPECT_TRUE(loop.runUntil([&] { return ran == 100; }, 5s));
}

TEST_F(RunLoopTest, ExceptionsLeaveTheLoopConsistent) {
    int after = 0;
    loop.post([] { throw std::runtime_error("boom"); });
    loop.post([&] { ++after; });
    EXPECT_THROW(loop.runUntilIdle(), std::runtime_error);
    loop.runUntilIdle();
    EXPECT_EQ(after, 1);
}

TEST_F(RunLoopTest, QuitEndsRunAtTheNextTurnWhileTasksKeepComing) {
    // A task that re-posts itself keeps the loop from ever being idle.
    int turns = 0;
    std::function<void()> spin = [&] {
        ++turns;
        loop.post(spin);
    };
    loop.post(spin);
    loop.post([&] { loop.quit(); });
    loop.run();
    EXPECT_EQ(turns, 1) << "the spin queued behind the quit does not run";
}
