/*
 * Tests BRSCommandDelegateImpl inside a test shell: callback id validation, and the exact scripts
 * its answers and evaluations produce, checked against the contract. Most tests concern timing
 * against the main run loop. Answers sent outside a command slice, or from another thread, wait
 * for a later turn, and answers due on the same turn share one batched evaluation. Inside a slice,
 * answers run at once unless the flush asked for delayed responses. Other tests cover commands the
 * page hands back from an evaluation, background work and resource lookup in the web folder.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Bundle.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/core/Process.h"
#include "platform/core/Regex.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Text.h"
#include "shell/BRSPluginResult.h"
#include "shell/internal/BRSCommandDelegateImpl.h"
#include "shell/internal/BRSCommandQueue.h"
#include "shell/internal/BRSViewController.h"
#include "tests/support/AppHarness.h"
#include "tests/support/BridgeContract.h"
#include "tests/support/TestEngine.h"

using platform::Json;

// Fixture over TestShellTest that exposes the shell's delegate and counts the scripts the
// simulated page has evaluated so far.
class CommandDelegateTest : public TestShellTest {
protected:
    BRSCommandDelegateImpl& delegate() { return shell->delegate(); }
    std::size_t evaluations() { return page().evaluatedScripts().size(); }
};

// The quick check that runs before the pattern gives the pattern's own answer for every ASCII
// character (NUL included), next to a non-ASCII one and in bytes that are not UTF-8.
TEST_F(CommandDelegateTest, CallbackIdCheckAgreesWithThePattern) {
    // The pattern matches any character other than letters, digits, dot, underscore and hyphen. An
    // id is expected to be valid when nothing matches and it is at most 100 UTF-16 units long.
    const auto pattern = platform::Regex::compile("[^A-Za-z0-9._-]");
    ASSERT_TRUE(pattern);
    // Multi-byte UTF-8, a truncated sequence, a lone byte that is not UTF-8, and a 100-letter id
    // with one non-ASCII character added to test the length limit.
    std::vector<std::string> ids = {"\xC3\xA9", "a\xC3", "\xFF", "\xE2\x80\xA8", std::string(100, 'a') + "\xC3\xA9"};
    // Each ASCII code is tried both between two letters and in front of a non-ASCII character, so
    // an ASCII-only check and a mixed one are both compared with the pattern.
    for (int c = 0; c < 0x80; ++c) {
        ids.push_back("a" + std::string(1, static_cast<char>(c)) + "b");
        ids.push_back(std::string(1, static_cast<char>(c)) + "\xC3\xA9");
    }
    for (const auto& id : ids) {
        SCOPED_TRACE(testing::PrintToString(id));
        const bool expected = platform::utf16Length(id) <= 100 && !pattern->firstMatch(id);
        EXPECT_EQ(delegate().isValidCallbackId(id), expected);
    }
}

// Each id is checked twice: directly, and through sendPluginResult. A valid id yields an answer
// and no log line, while an invalid one logs once and adds no answer. The empty id counts as valid
// and null does not.
TEST_F(CommandDelegateTest, CallbackIdValidation) {
    struct Case {
        std::optional<std::string> id;
        bool valid;
    };
    const Case cases[] = {
        {std::string(100, 'a'), true},
        {std::string(101, 'a'), false},
        {"Az09._-", true},
        {"", true},
        {"a b", false},
        {"a'b", false},
        {"a\"b", false},
        {"caf\xC3\xA9", false},
        {"a/b", false},
        {std::nullopt, false},
    };
    auto result = BRSPluginResult::resultWithStatusMessageAsString(BRSCommandStatusOK, "x");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id.value_or("(null)"));
        EXPECT_EQ(delegate().isValidCallbackId(c.id), c.valid);

        log.clear();
        const std::size_t before = page().answerCount();
        // The loop has to run because an answer sent outside a slice is evaluated only on a later
        // turn.
        delegate().sendPluginResult(*result, c.id);
        platform::RunLoop::main().runUntilIdle();
        if (c.valid) {
            EXPECT_TRUE(log.lines().empty());
            // The expected answer reads as status, message and keep-callback; the OK result
            // reaches the page with status 1.
            EXPECT_EQ(page().answer(*c.id), (BridgeAnswer{1, "x", false}));
        } else {
            EXPECT_EQ(log.lines(), std::vector<std::string>{"Invalid callback id received by sendPluginResult"});
            EXPECT_EQ(page().answerCount(), before);
        }
    }

    // Commands that want no answer: dropped without a trace.
    log.clear();
    const std::size_t before = evaluations();
    delegate().sendPluginResult(*result, "INVALID");
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(evaluations(), before);
    EXPECT_TRUE(log.lines().empty());
}

// For every contract answer, the script sent must equal the row's script exactly. The simulated
// page's reading of that script must also give back the row's status, message and keep-callback
// flag.
TEST_F(CommandDelegateTest, AnswerScriptsFollowTheContract) {
    const Json contract = loadBridgeContract();
    for (const auto& entry : contract["answers"]) {
        SCOPED_TRACE(entry["name"].get<std::string>());
        auto result = contractResult(entry);
        ASSERT_TRUE(result);
        delegate().sendPluginResult(*result, entry["callbackId"].get<std::string>());
        platform::RunLoop::main().runUntilIdle();
        EXPECT_EQ(page().evaluatedScripts().back(), entry["script"].get<std::string>());

        // ...and the page model reads it back.
        const auto answer = page().answer(entry["callbackId"]);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, entry["result"]["status"].get<int>());
        EXPECT_EQ(answer->message, Json::parse(entry["messageJson"].get<std::string>()));
        EXPECT_EQ(answer->keepCallback, entry["keepCallback"].get<bool>());
    }
    // No contract answer may cause a log line, such as the one for an invalid callback id.
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(CommandDelegateTest, EvaluationWrapperFollowsTheContract) {
    const Json contract = loadBridgeContract();
    for (const auto& entry : contract["evaluations"]) {
        SCOPED_TRACE(entry["name"].get<std::string>());
        // With false the body is evaluated at once, so the last evaluated script can be read right
        // after the call.
        delegate().evalJs(entry["body"], false);
        EXPECT_EQ(page().evaluatedScripts().back(), entry["script"].get<std::string>());
    }
}

// The answer to "later" and the resume script are queued for a later turn. The resign script, sent
// with false, runs immediately and so reaches the page first; after the turn, resume follows it
// and the answer appears.
TEST_F(CommandDelegateTest, WhenEvaluationsHappen) {
    auto result = BRSPluginResult::resultWithStatusMessageAsInt(BRSCommandStatusOK, 7);

    // Outside a slice, also on the main thread: a later turn, in the order sent.
    delegate().sendPluginResult(*result, "later");
    delegate().evalJs("brisel.fireDocumentEvent('resume');");
    const std::size_t before = evaluations();
    delegate().evalJs("brisel.fireDocumentEvent('resign');", false);  // at once
    EXPECT_EQ(evaluations(), before + 1);
    EXPECT_EQ(page().documentEvents(), std::vector<std::string>{"resign"});
    EXPECT_FALSE(page().answer("later"));
    platform::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(page().answer("later"));
    EXPECT_EQ(page().documentEvents(), (std::vector<std::string>{"resign", "resume"}));

    // From another thread: a later turn on the main thread.
    std::thread([&] { delegate().sendPluginResult(*result, "background"); }).join();
    EXPECT_FALSE(page().answer("background"));
    platform::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(page().answer("background"));
}

// Three answers queued before the turn, one of them from another thread, become a single
// evaluation. It is built from the contract's answerBatch template, with each nativeCallback
// followed by a semicolon, in send order.
TEST_F(CommandDelegateTest, AnswersDueOnTheSameTurnShareOneEvaluation) {
    auto result = [](int n) { return BRSPluginResult::resultWithStatusMessageAsInt(BRSCommandStatusOK, n); };
    auto script = [](const std::string& id, int n) {
        return "brisel.require('brisel/exec').nativeCallback('" + id + "',1," + std::to_string(n) + ",0, 0)";
    };
    // The page runs each answer as a task of its own: its microtasks before the next answer, and
    // a callback that throws stops none of the others.
    std::vector<std::string> seen;
    page().setAnswerObserver([&](const std::string& id, const BridgeAnswer&) {
        seen.push_back(id);
        page().queueMicrotask([&seen, id] { seen.push_back(id + " microtask"); });
        // Thrown from inside the page's handling of an answer; the page records it as a callback
        // error and still goes on to b and c.
        if (id == "a") throw std::runtime_error("page bug");
    });

    const std::size_t before = evaluations();
    delegate().sendPluginResult(*result(1), "a");
    std::thread([&] { delegate().sendPluginResult(*result(2), "b"); }).join();
    delegate().sendPluginResult(*result(3), "c");
    platform::RunLoop::main().runUntilIdle();
    ASSERT_EQ(evaluations(), before + 1);
    std::string batch = loadBridgeContract()["scripts"]["answerBatch"];
    // Fills the template's single "%@" with the three calls, giving the exact text expected.
    batch.replace(batch.find("%@"), 2, script("a", 1) + ";" + script("b", 2) + ";" + script("c", 3) + ";");
    EXPECT_EQ(page().evaluatedScripts().back(), batch);
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "a microtask", "b", "b microtask", "c", "c microtask"}));
    EXPECT_EQ(page().callbackErrors(), std::vector<std::string>{"a: page bug"});

    // Anything that joins the run loop in between keeps its place: answer, task, answer, script,
    // answer are five evaluations and a task, in that order.
    std::vector<std::string> order;
    page().setAnswerObserver([&](const std::string& id, const BridgeAnswer&) { order.push_back(id); });
    delegate().sendPluginResult(*result(4), "d");
    // A main-thread task queued between answers keeps its place, so d is evaluated alone before it
    // and no new batch is formed.
    platform::dispatchMainAsync([&] { order.push_back("task"); });
    delegate().sendPluginResult(*result(5), "e");
    delegate().evalJs("brisel.fireDocumentEvent('resume');");
    delegate().sendPluginResult(*result(6), "f");
    const std::size_t beforeSplit = evaluations();
    platform::RunLoop::main().runUntilIdle();
    // Four evaluations, each on its own: d, e, the resume script and f, with the task run between
    // d and e.
    EXPECT_EQ(evaluations(), beforeSplit + 4);
    EXPECT_EQ(order, (std::vector<std::string>{"d", "task", "e", "f"}));
    EXPECT_EQ(page().evaluatedScripts()[beforeSplit], script("d", 4));
    EXPECT_EQ(page().evaluatedScripts()[beforeSplit + 3], script("f", 6));
    // The count still includes only the batch from the first half of the test.
    EXPECT_EQ(page().answerBatchCount(), 1u);
}

// executePending runs the batch in a slice, so the answer can be checked right after it without
// running the loop.
TEST_F(CommandDelegateTest, AnswersInsideASliceAreEvaluatedAtOnceUnlessDelayed) {
    // Inside a slice: the echo's answer is there when the slice returns.
    shell->queue().enqueueCommandBatch(R"([["inside","echo","echo",[1]]])");
    shell->queue().executePending();
    EXPECT_TRUE(page().answer("inside"));

    // A flush with delayed responses defers every answer of its run.
    shell->queue().enqueueCommandBatch(R"([["delayed","echo","echo",[2]]])");
    delegate().flushCommandQueueWithDelayedJs();
    EXPECT_FALSE(page().answer("delayed"));
    platform::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(page().answer("delayed"));

    // Delaying ends with the flush.
    shell->queue().enqueueCommandBatch(R"([["again","echo","echo",[3]]])");
    shell->queue().executePending();
    EXPECT_TRUE(page().answer("again"));
}

TEST_F(CommandDelegateTest, CommandsReturnedByAnEvaluationRunAtOnce) {
    // setTrigger({}) leaves the command queued in the page. An evaluation with false then runs its
    // script and also executes the commands the page returns, so the answer is present with no
    // run-loop turn.
    page().setTrigger({});  // the page queues without signalling
    const std::string id = page().exec("Echo", "echo", Json::array({"queued"}));
    EXPECT_EQ(page().queuedCommandCount(), 1u);
    delegate().evalJs("var a = 1;", false);
    EXPECT_EQ(page().queuedCommandCount(), 0u);
    EXPECT_EQ(page().answer(id), (BridgeAnswer{1, "queued", false}));
}

TEST_F(CommandDelegateTest, RunInBackgroundRunsOffTheMainThreadAndAnswersLater) {
    std::atomic<bool> onMain{true};
    auto result = BRSPluginResult::resultWithStatusMessageAsString(BRSCommandStatusOK, "done");
    // The task records whether it ran on the main thread. It then sends its answer from the
    // background, which waits for the main loop like any send made off the main thread.
    delegate().runInBackground([&] {
        onMain = platform::RunLoop::main().isMainThread();
        delegate().sendPluginResult(*result, "bg");
    });
    // Waits for the background task to finish before reading onMain and checking that the answer
    // is still pending.
    platform::waitForGlobalQueue();
    EXPECT_FALSE(onMain);
    EXPECT_FALSE(page().answer("bg"));
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(page().answer("bg"), (BridgeAnswer{1, "done", false}));
}

// Resources resolve only under the www folder of the main bundle. A leading slash is ignored and
// nested paths work, but missing files and a file at the bundle root give nullopt.
TEST_F(CommandDelegateTest, PathForResourceLooksInTheWebFolder) {
    const std::string root = makeTemporaryFolder();
    writeFile(root + "/Info.plist", "");
    writeFile(root + "/top.html", "top");
    writeFile(root + "/www/index.html", "index");
    writeFile(root + "/www/sub/deeper/a.js", "a");
    platform::Bundle::setMain(root);
    shell->viewController->setWwwFolderName("www");

    struct Case {
        std::string path;
        std::optional<std::string> found;
    };
    const Case cases[] = {
        {"index.html", root + "/www/index.html"},
        {"/index.html", root + "/www/index.html"},
        {"sub/deeper/a.js", root + "/www/sub/deeper/a.js"},
        {"missing.html", std::nullopt},
        {"top.html", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(delegate().pathForResource(c.path), c.found);
    }
    removeFolder(root);
}
