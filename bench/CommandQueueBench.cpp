// The bridge's hot paths next to the bare work on the same data. CPU time is the process's, on all
// threads (batches this long are parsed in the background):
// - a batch of 10,000 no-op commands, parsed and dispatched through the command queue, against a
//   bare JSON parse of the same text;
// - 10,000 small commands that answer (an echo), up to the engine's evaluation call: in one batch
//   (each answer evaluated at once inside the slice, as the older engine's fetches run), and one
//   command per script message (answers on the next turn, sharing evaluations, as the newer
//   engine's messages run);
// - the answer for a 1 MiB text message, built and handed to the main run loop by the command
//   delegate, against a bare JSON serialisation and a bare copy of the same text.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/core/Json.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "shell/BRSInvokedUrlCommand.h"
#include "shell/BRSPluginResult.h"
#include "shell/BRSWebViewEngineProtocol.h"
#include "shell/internal/BRSCommandDelegateImpl.h"
#include "shell/internal/BRSCommandQueue.h"
#include "shell/internal/BRSViewController.h"
#include "tests/support/TestEngine.h"

namespace {

constexpr int kCommands = 10000;
constexpr std::size_t kMessageBytes = 1 << 20;

const std::string& noOpBatch() {
    static const std::string text = [] {
        platform::Json batch = platform::Json::array();
        for (int i = 0; i < kCommands; ++i)
            batch.push_back(platform::Json::array({"Echo" + std::to_string(i), "echo", "noop", platform::Json::array({i})}));
        return batch.dump();
    }();
    return text;
}

// Mostly letters, with the quotes, backslashes and line breaks that need escaping.
const std::string& largeMessage() {
    static const std::string text = [] {
        std::string s;
        s.reserve(kMessageBytes);
        const std::string piece = "The quick brown fox \"jumps\" over the lazy dog\\\n";
        while (s.size() + piece.size() <= kMessageBytes) s += piece;
        s.append(kMessageBytes - s.size(), 'x');
        return s;
    }();
    return text;
}

void BM_QueueParseAndDispatch10000NoOps(benchmark::State& state) {
    platform::LogCapture quiet;
    TestShell shell;
    // The benchmark's thread stands for the main thread, as in the app.
    platform::RunLoop::main().bindToCurrentThread();
    const std::string& text = noOpBatch();
    for (auto _ : state) {
        shell.queue().enqueueCommandBatch(text);
        platform::waitForGlobalQueue();
        platform::RunLoop::main().runUntilIdle();
    }
    state.SetItemsProcessed(state.iterations() * kCommands);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_QueueParseAndDispatch10000NoOps)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Takes every evaluation and does nothing with it: what is measured ends at the engine's door.
class NullEngine : public BRSWebViewEngineProtocol {
public:
    bool loadRequest(const platform::UrlRequest&) override { return false; }
    bool loadHTMLString(const std::string&, const std::optional<platform::Url>&) override { return false; }
    void evaluateJavaScript(const std::string& script, EvaluationCompletion) override {
        ++evaluations;
        bytes += script.size();
    }
    std::optional<platform::Url> URL() const override { return std::nullopt; }
    bool canLoadRequest(const platform::UrlRequest&) const override { return true; }
    bool initWithFrame(const platform::Rect&) override { return true; }
    void updateWithInfo(const BRSWebViewEngineInfo&) override {}
    std::shared_ptr<platform::View> engineWebView() const override { return nullptr; }

    std::size_t evaluations = 0;
    std::size_t bytes = 0;
};

const std::string& echoBatch() {
    static const std::string text = [] {
        platform::Json batch = platform::Json::array();
        for (int i = 0; i < kCommands; ++i)
            batch.push_back(platform::Json::array({"Echo" + std::to_string(i), "echo", "echo", platform::Json::array({i})}));
        return batch.dump();
    }();
    return text;
}

void BM_QueueBatchOf10000CommandsThatAnswer(benchmark::State& state) {
    platform::LogCapture quiet;
    TestShell shell;
    // The benchmark's thread stands for the main thread, as in the app.
    platform::RunLoop::main().bindToCurrentThread();
    auto engine = std::make_shared<NullEngine>();
    shell.viewController->setWebViewEngine(engine);
    const std::string& text = echoBatch();
    for (auto _ : state) {
        shell.queue().enqueueCommandBatch(text);
        platform::waitForGlobalQueue();
        platform::RunLoop::main().runUntilIdle();
    }
    state.SetItemsProcessed(state.iterations() * kCommands);
    state.counters["evaluations/command"] =
        static_cast<double>(engine->evaluations) / static_cast<double>(state.iterations() * kCommands);
}
BENCHMARK(BM_QueueBatchOf10000CommandsThatAnswer)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_MessagesOf10000CommandsThatAnswer(benchmark::State& state) {
    platform::LogCapture quiet;
    TestShell shell;
    // The benchmark's thread stands for the main thread, as in the app.
    platform::RunLoop::main().bindToCurrentThread();
    auto engine = std::make_shared<NullEngine>();
    shell.viewController->setWebViewEngine(engine);
    // As the engine hands them over: one command array per message, run at once with execute().
    std::vector<platform::Json> messages;
    for (int i = 0; i < kCommands; ++i)
        messages.push_back(platform::Json::array({"Echo" + std::to_string(i), "echo", "echo", platform::Json::array({i})}));
    for (auto _ : state) {
        for (const auto& message : messages) {
            shell.queue().execute(BRSInvokedUrlCommand::commandFromJson(message));
        }
        platform::RunLoop::main().runUntilIdle();
    }
    state.SetItemsProcessed(state.iterations() * kCommands);
    state.counters["evaluations/command"] =
        static_cast<double>(engine->evaluations) / static_cast<double>(state.iterations() * kCommands);
}
BENCHMARK(BM_MessagesOf10000CommandsThatAnswer)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_BareParseOf10000Commands(benchmark::State& state) {
    const std::string& text = noOpBatch();
    for (auto _ : state) {
        auto parsed = platform::parseJson(text);
        benchmark::DoNotOptimize(parsed);
    }
    state.SetItemsProcessed(state.iterations() * kCommands);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_BareParseOf10000Commands)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_AnswerOf1MiBText(benchmark::State& state) {
    platform::LogCapture quiet;
    TestShell shell;
    // The benchmark's thread stands for the main thread, as in the app.
    platform::RunLoop::main().bindToCurrentThread();
    // No engine: the answer is built and delivered to the main thread, and evaluated nowhere.
    shell.viewController->setWebViewEngine(nullptr);
    auto result = BRSPluginResult::resultWithStatusMessageAsString(BRSCommandStatusOK, largeMessage());
    for (auto _ : state) {
        shell.delegate().sendPluginResult(*result, "Echo1");
        platform::RunLoop::main().runUntilIdle();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kMessageBytes));
}
BENCHMARK(BM_AnswerOf1MiBText)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

void BM_BareSerialisationOf1MiBText(benchmark::State& state) {
    const platform::Json message = largeMessage();
    for (auto _ : state) {
        std::string json = platform::toScriptSafeJson(message);
        benchmark::DoNotOptimize(json);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kMessageBytes));
}
BENCHMARK(BM_BareSerialisationOf1MiBText)->Unit(benchmark::kMicrosecond);

void BM_BareCopyOf1MiBText(benchmark::State& state) {
    for (auto _ : state) {
        std::string copy = largeMessage();
        benchmark::DoNotOptimize(copy);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kMessageBytes));
}
BENCHMARK(BM_BareCopyOf1MiBText)->Unit(benchmark::kMicrosecond);

}  // namespace
