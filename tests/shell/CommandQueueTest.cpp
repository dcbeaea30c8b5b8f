/*
 * Tests BRSCommandQueue in a test shell. Batches go in through enqueueCommandBatch and run through
 * executePending, in time slices that yield to the main run loop once their budget is spent. The
 * helpers build expected log lines and batches of an exact UTF-16 length. They also provide a gate
 * that holds the global queue's workers, so the background parse of a long batch can be kept from
 * finishing. The cases cover refused commands, disposal, slice timing, malformed and long batches,
 * nesting and exceptions. A last test runs the same bridge through a launched app.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string>

#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/core/Process.h"
#include "platform/core/RunLoop.h"
#include "platform/web/SimulatedPage.h"
#include "shell/BRSInvokedUrlCommand.h"
#include "shell/internal/BRSCommandQueue.h"
#include "shell/internal/BRSViewController.h"
#include "tests/support/BridgedApp.h"
#include "tests/support/TestEngine.h"
#include "tests/support/TestPlugins.h"

using platform::Json;
using namespace std::chrono_literals;

namespace {

// Log line for a service that resolves to no plugin; "%s" is replaced by the service name.
const std::string kNotFound =
    "ERROR: Plugin '%s' not found, or is not a BRSPlugin. Check your plugin mapping in config.xml.";

// replace returns the string it changed, so the filled-in line is returned directly.
std::string notFoundLine(const std::string& service) {
    std::string line = kNotFound;
    return line.replace(line.find("%s"), 2, service);
}

// Expected log line for a command that ran too long on the main thread; ms is the duration as
// printed, such as "11.000000".
std::string threadWarning(const std::string& service, const std::string& ms) {
    return "THREAD WARNING: ['" + service + "'] took '" + ms + "' ms. Plugin should use a background thread.";
}

// A batch of one echo command whose text is exactly `units` UTF-16 units long; `wide` pads with
// "é" (two bytes, one unit) so the byte length is well above the unit count.
std::string echoBatchOfLength(std::size_t units, const std::string& callbackId, bool wide = false) {
    const std::string head = "[[\"" + callbackId + "\",\"echo\",\"echo\",[\"";
    const std::string tail = "\"]]]";
    // units must be at least the length of head plus tail, or the unsigned subtraction wraps. For
    // "narrow", head is 27 characters and tail 4, so 4095 units give 4064 padding characters. For
    // "wide", head is 25, so 4066 two-byte characters make 8161 bytes for the same 4095 units.
    const std::size_t padding = units - head.size() - tail.size();
    std::string pad;
    for (std::size_t i = 0; i < padding; ++i) pad += wide ? "\xC3\xA9" : "x";
    return head + pad + tail;
}

// Holds the global queue's workers until opened (or ten seconds have passed), so that work
// submitted meanwhile is certain not to have run yet.
class GlobalQueueGate {
public:
    GlobalQueueGate() {
        for (int i = 0; i < 64; ++i) {
            // Each task captures the shared State by value, so it can still read the flag after
            // the gate object itself is gone.
            platform::dispatchGlobalAsync([state = state_] {
                std::unique_lock lock(state->mutex);
                // The predicate covers spurious wake-ups and the case where open() ran before this
                // task started waiting.
                state->cv.wait_for(lock, 10s, [&] { return state->open; });
            });
        }
    }
    // Opening in the destructor releases the tasks even when a test leaves early through a failed
    // ASSERT.
    ~GlobalQueueGate() { open(); }
    void open() {
        {
            // The flag is set under the mutex, so a waiting task cannot miss it between its check
            // and its wait; the notify follows once the lock is released.
            std::lock_guard lock(state_->mutex);
            state_->open = true;
        }
        state_->cv.notify_all();
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable cv;
        bool open = false;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace

class CommandQueueTest : public TestShellTest {
protected:
    BRSCommandQueue& queue() { return shell->queue(); }
    // Enqueues a batch and runs it in one call, the way most cases feed the queue.
    void run(const Json& batch) {
        queue().enqueueCommandBatch(batch.dump());
        queue().executePending();
    }
};

// Service lookup ignores case, and the quote and backslash in the argument come back escaped in
// the callback script.
TEST_F(CommandQueueTest, EchoRoundTripWhateverTheCaseOfTheService) {
    for (const char* service : {"ECHO", "Echo", "echo"}) {
        SCOPED_TRACE(service);
        const std::size_t before = page().evaluatedScripts().size();
        run(Json::parse(std::string(R"([["cb1",")") + service + R"(","echo",["a\"b\\c"]]])"));
        ASSERT_EQ(page().evaluatedScripts().size(), before + 1);
        EXPECT_EQ(page().evaluatedScripts().back(),
                  R"(brisel.require('brisel/exec').nativeCallback('cb1',1,"a\"b\\c",0, 0))");
    }
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(CommandQueueTest, PageCommandsAreFetchedAndAnswered) {
    // exec on the page leads to a fetch, which is the first script evaluated, before the echo
    // answer.
    const std::string id = page().exec("Echo", "echo", Json::array({Json{{"k", 1}}}));
    EXPECT_EQ(page().evaluatedScripts().front(), "brisel.require('brisel/exec').nativeFetchMessages()");
    EXPECT_EQ(page().answer(id), (BridgeAnswer{1, Json{{"k", 1}}, false}));

    // The repeat action answers three times with keep-callback true, which shows in the last
    // script as the 1 after the message.
    const std::string kept = page().exec("keep", "repeat", Json::array({3}));
    EXPECT_EQ(page().answers(kept),
              (std::vector<BridgeAnswer>{{1, 1, true}, {1, 2, true}, {1, 3, true}}));
    EXPECT_EQ(page().evaluatedScripts().back(), "brisel.require('brisel/exec').nativeCallback('" + kept + "',1,3,1, 0)");
}

// Each refused command makes execute return false and logs the same lines whether run directly or
// in a batch; none of them is answered. A mapping to a class that doesn't exist logs its own line
// before the not-found line.
TEST_F(CommandQueueTest, RefusedCommandsOnlyLog) {
    shell->map("ghost", "NoSuchClass");
    struct Case {
        Json command;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {Json::array({"c1", "nowhere", "echo", Json::array()}), {notFoundLine("nowhere")}},
        {Json::array({"c2", "echo", "nope", Json::array()}), {"ERROR: Method 'nope:' not defined in Plugin 'echo'"}},
        // Members of every plugin that are not page actions.
        {Json::array({"c3", "echo", "setViewController", Json::array()}),
         {"ERROR: Method 'setViewController:' not defined in Plugin 'echo'"}},
        {Json::array({"c4", "Echo", "onReset", Json::array()}), {"ERROR: Method 'onReset:' not defined in Plugin 'Echo'"}},
        {Json::array({"c5", "echo", "echo:", Json::array()}), {"ERROR: Method 'echo::' not defined in Plugin 'echo'"}},
        {Json::array({"c6", "ghost", "echo", Json::array()}),
         {"BRSPlugin class NoSuchClass (pluginName: ghost) does not exist.", notFoundLine("ghost")}},
        {Json::array({"c7", nullptr, "echo", Json::array()}), {"ERROR: Classname and/or methodName not found for command."}},
        {Json::array({"c8", "echo"}), {"ERROR: Classname and/or methodName not found for command."}},
        {Json("not a command"), {"ERROR: Classname and/or methodName not found for command."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command.dump());
        log.clear();
        auto command = BRSInvokedUrlCommand::commandFromJson(c.command);
        EXPECT_FALSE(queue().execute(command));
        EXPECT_EQ(log.lines(), c.lines);
        log.clear();
        run(Json::array({c.command}));  // the same through a batch
        EXPECT_EQ(log.lines(), c.lines);
    }
    EXPECT_EQ(page().answerCount(), 0u);
    // A known method, by contrast, makes execute return true.
    EXPECT_TRUE(queue().execute(BRSInvokedUrlCommand::commandFromJson(Json::array({"ok", "echo", "noop", Json::array()}))));
}

TEST_F(CommandQueueTest, AfterDisposeEveryCommandIsNotFound) {
    // After dispose the plugin lookup finds nothing, and fetchCommandsFromJs can still be called
    // without leading to any answer.
    queue().dispose();
    run(Json::array({Json::array({"c1", "echo", "echo", Json::array({1})})}));
    EXPECT_EQ(log.lines(), std::vector<std::string>{notFoundLine("echo")});
    queue().fetchCommandsFromJs();  // no engine to ask any more
    EXPECT_EQ(page().answerCount(), 0u);
}

// The command still runs, but its answer is refused for the null id, which logs a single line.
TEST_F(CommandQueueTest, NullCallbackIdStillRunsButGetsNoAnswer) {
    run(Json::array({Json::array({nullptr, "echo", "echo", Json::array({"x"})})}));
    EXPECT_EQ(log.lines(), std::vector<std::string>{"Invalid callback id received by sendPluginResult"});
    EXPECT_EQ(page().answerCount(), 0u);
}

// Each slow command is logged as taking 11 ms, more than the slice allows. The slice therefore
// yields after every command and leaves the rest to the run loop, and each command logs its own
// thread warning.
TEST_F(CommandQueueTest, SlowCommandsYieldAfterEachAndAnswerInOrder) {
    run(Json::parse(R"([["s1","slow","work",[11]],["s2","slow","work",[11]],["s3","slow","work",[11]]])"));
    // The slice stops after the first command: its budget is spent and commands remain.
    EXPECT_EQ(page().answerOrder(), std::vector<std::string>{"s1"});
    EXPECT_FALSE(queue().currentlyExecuting());
    EXPECT_TRUE(platform::RunLoop::main().hasPendingWork());

    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(page().answerOrder(), (std::vector<std::string>{"s1", "s2", "s3"}));
    EXPECT_EQ(log.count(threadWarning("slow", "11.000000")), 3u);
    // The last command schedules no rerun, however long it took.
    EXPECT_FALSE(platform::RunLoop::main().hasPendingWork());
}

// Twenty echo commands from two batches finish in a single executePending, in arrival order, with
// nothing left scheduled.
TEST_F(CommandQueueTest, QuickCommandsRunInOneSlice) {
    Json first = Json::array(), second = Json::array();
    for (int i = 0; i < 10; ++i) {
        first.push_back(Json::array({"a" + std::to_string(i), "echo", "echo", Json::array({i})}));
        second.push_back(Json::array({"b" + std::to_string(i), "echo", "echo", Json::array({i})}));
    }
    queue().enqueueCommandBatch(first.dump());
    queue().enqueueCommandBatch(second.dump());
    queue().executePending();
    EXPECT_EQ(page().answerCount(), 20u);
    EXPECT_EQ(page().answerOrder().front(), "a0");
    EXPECT_EQ(page().answerOrder().back(), "b9");
    EXPECT_FALSE(platform::RunLoop::main().hasPendingWork());
}

TEST_F(CommandQueueTest, ATimedSliceLeavesTheRestForTheNextTurn) {
    // Exactly at the budget the slice goes on; beyond it, it yields.
    run(Json::parse(R"([["s1","slow","work",[8]],["e1","echo","echo",[1]],["s2","slow","work",[1]],["e2","echo","echo",[2]]])"));
    EXPECT_EQ(page().answerOrder(), (std::vector<std::string>{"s1", "e1", "s2"}));
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(page().answerOrder().back(), "e2");
    EXPECT_EQ(log.lines(), std::vector<std::string>{});  // no command took more than 10 ms
}

// Unparsable text, a non-array and an empty array all add no command, and only the unparsable text
// logs. The good batch after them still runs.
TEST_F(CommandQueueTest, MalformedBatchesAreDroppedAndLaterBatchesRun) {
    for (const char* text : {"not json", "{\"a\":1}", "[]", "[[\"m1\",\"echo\",\"echo\",[1]]]"})
        queue().enqueueCommandBatch(text);
    queue().enqueueCommandBatch("");  // adds nothing
    queue().executePending();
    EXPECT_EQ(page().answerOrder(), std::vector<std::string>{"m1"});
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].rfind("NSString JSONObject error: ", 0), 0u);
    EXPECT_NE(log.lines()[0].find("Malformed Data: not json"), std::string::npos);
}

TEST_F(CommandQueueTest, MalformedLongBatchDoesNotStallTheQueue) {
    GlobalQueueGate gate;
    // The gate keeps this background parse from finishing, so the short batch queued behind it can
    // be seen waiting. After the parse fails, the short batch still runs.
    queue().enqueueCommandBatch("[" + std::string(5000, ' '));  // long and malformed: parsed in the background
    queue().enqueueCommandBatch(R"([["after","echo","echo",[1]]])");
    queue().executePending();
    EXPECT_EQ(page().answerCount(), 0u);  // the long one is still ahead of it
    gate.open();
    platform::waitForGlobalQueue();
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(page().answerOrder(), std::vector<std::string>{"after"});
}

TEST_F(CommandQueueTest, LongBatchesParseInTheBackgroundAndKeepArrivalOrder) {
    // 4,095 units are parsed at once, even when they take more bytes.
    for (bool wide : {false, true}) {
        // With the padding computed above, the wide batch is more than 8,000 bytes yet still
        // parsed inline, since the limit counts UTF-16 units.
        queue().enqueueCommandBatch(echoBatchOfLength(4095, wide ? "wide" : "narrow", wide));
        queue().executePending();
    }
    EXPECT_EQ(page().answerOrder(), (std::vector<std::string>{"narrow", "wide"}));

    // 4,096 units wait for the background parse; the short batch behind them waits too.
    GlobalQueueGate gate;
    queue().enqueueCommandBatch(echoBatchOfLength(4096, "long"));
    queue().enqueueCommandBatch(R"([["short","echo","echo",[1]]])");
    queue().executePending();
    // Only the two earlier answers: long and short both wait behind the held parse.
    EXPECT_EQ(page().answerCount(), 2u);
    gate.open();
    platform::waitForGlobalQueue();
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(page().answerOrder(), (std::vector<std::string>{"narrow", "wide", "long", "short"}));
    // The long answer echoes its padding of more than 4,000 characters back, showing the batch was
    // parsed in full.
    EXPECT_GT(page().answer("long")->message.get_ref<const std::string&>().size(), 4000u);
}

// A command sent from inside an answer joins the running slice: it is answered within the same
// executePending, before the slice ends.
TEST_F(CommandQueueTest, CommandsSentFromInsideASliceJoinIt) {
    // The page answers the first result by sending another command, as a page callback would.
    bool nestedSent = false;
    page().setAnswerObserver([&](const std::string& id, const BridgeAnswer&) {
        if (id != "Echo1" || nestedSent) return;
        nestedSent = true;
        // Returned by the answer's evaluation and enqueued with a nested executePending.
        page().exec("Echo", "echo", Json::array({"nested"}));
        EXPECT_TRUE(queue().currentlyExecuting());
    });
    page().exec("Echo", "echo", Json::array({"first"}));
    EXPECT_EQ(page().answerOrder(), (std::vector<std::string>{"Echo1", "Echo2"}));
    EXPECT_EQ(page().answer("Echo2")->message, "nested");
    EXPECT_FALSE(queue().currentlyExecuting());
}

// A nested executePending during a slice returns without running anything, so second is answered
// only by the outer slice.
TEST_F(CommandQueueTest, ExecutePendingInsideASliceReturnsAtOnce) {
    bool ranInside = false;
    page().setAnswerObserver([&](const std::string& id, const BridgeAnswer&) {
        if (id != "first") return;
        queue().executePending();  // must not run "second" from here
        ranInside = page().answer("second").has_value();
    });
    run(Json::parse(R"([["first","echo","echo",[1]],["second","echo","echo",[2]]])"));
    EXPECT_FALSE(ranInside);
    EXPECT_EQ(page().answerOrder(), (std::vector<std::string>{"first", "second"}));
}

// The plugin's exception leaves the queue not executing, and the command after it stays queued for
// the next executePending.
TEST_F(CommandQueueTest, AnActionsExceptionResetsTheQueueAndPropagates) {
    queue().enqueueCommandBatch(R"([["t","throwing","fail",[]],["after","echo","echo",[1]]])");
    EXPECT_THROW(queue().executePending(), TestPluginFailure);
    EXPECT_FALSE(queue().currentlyExecuting());
    queue().executePending();  // the rest of the batch is still there
    EXPECT_EQ(page().answerOrder(), std::vector<std::string>{"after"});
}

TEST_F(CommandQueueTest, ExceptionsLeaveTheRunLoop) {
    // The slow command spends the slice, so the throwing command runs on a later run-loop turn and
    // its exception comes out of runUntilIdle.
    queue().enqueueCommandBatch(R"([["s","slow","work",[9]],["t","throwing","fail",[]]])");
    queue().executePending();
    EXPECT_THROW(platform::RunLoop::main().runUntilIdle(), TestPluginFailure);
    EXPECT_FALSE(queue().currentlyExecuting());
}

// The same bridge in a launched app on the default (older) engine, with the page's bridge
// standing behind the main web view.
TEST(CommandQueueAppTest, PageCommandsRunThroughTheLaunchedApp) {
    BridgedApp t;
    // ECHO in capitals reaches the Echo feature, and each Slow command logs a warning. Nowhere is
    // not registered, so it only logs not found.
    t.app.feature("Echo", EchoPlugin::kClassName)
        .feature("Keep", KeepCallbackPlugin::kClassName)
        .feature("Slow", SlowPlugin::kClassName)
        .beforeLaunch(registerTestPlugins);
    t.launch();
    AppHarness& app = t.app;
    BridgePage& bridge = t.bridge;
    const auto& page = t.page;
    ASSERT_TRUE(page);
    // Clears launch-time lines, so the warning count and the not-found check see only this test's
    // commands.
    app.log().clear();

    bridge.sendRaw(Json::parse(R"(["cb1","ECHO","echo",["a\"b\\c"]])"));
    const std::string kept = bridge.exec("Keep", "repeat", Json::array({2}));
    const std::string slow1 = bridge.exec("Slow", "work", Json::array({11}));
    const std::string slow2 = bridge.exec("Slow", "work", Json::array({11}));
    bridge.exec("Nowhere", "echo");
    app.runUntilIdle();

    const auto& scripts = page->evaluatedScripts();
    EXPECT_NE(std::find(scripts.begin(), scripts.end(),
                        R"(brisel.require('brisel/exec').nativeCallback('cb1',1,"a\"b\\c",0, 0))"),
              scripts.end());
    EXPECT_EQ(bridge.answers(kept), (std::vector<BridgeAnswer>{{1, 1, true}, {1, 2, true}}));
    // Answers follow send order, with Keep's two answers together before the slow ones; Nowhere
    // gets no answer.
    EXPECT_EQ(bridge.answerOrder(), (std::vector<std::string>{"cb1", kept, kept, slow1, slow2}));
    EXPECT_EQ(app.log().count(threadWarning("Slow", "11.000000")), 2u);
    EXPECT_TRUE(app.log().contains(notFoundLine("Nowhere")));
}
