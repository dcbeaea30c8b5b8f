// readAsArrayBuffer of a 16 MiB file on the native side (the read, the byte-buffer answer and its
// text for the page) against a plain read plus Base64 of the same file, in the same run, with the
// allocator set up as the app sets it (large freed buffers kept for reuse).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>

#include "Plugins/brisel-plugin-file/BRSLocalFilesystem.h"
#include "bench/Rounds.h"
#include "platform/core/Base64.h"
#include "platform/core/FileManager.h"
#include "platform/core/Process.h"

namespace {

constexpr std::size_t kSize = 16u << 20;
constexpr int kRounds = 15;

template <typename Work>
double milliseconds(Work work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
    platform::keepLargeBuffersForReuse();  // as the app does
    char pattern[] = "/dev/shm/brsfile-bench-XXXXXX";
    std::string folder = ::mkdtemp(pattern) ? pattern : "";
    if (folder.empty()) {
        char local[] = "brsfile-bench-XXXXXX";
        folder = ::mkdtemp(local) ? local : ".";
    }
    {
        std::vector<char> bytes(kSize);
        std::mt19937 random(7);
        for (auto& byte : bytes) byte = static_cast<char>(random());
        std::ofstream(folder + "/save.bin", std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    auto fs = std::make_shared<BRSLocalFilesystem>("persistent", folder);
    const auto url = BRSFilesystemURL::fileSystemURLWithString("brsfile://localhost/persistent/save.bin");

    const auto plainRead = [&] {
        std::ifstream in(folder + "/save.bin", std::ios::binary);
        platform::Bytes bytes(kSize);
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        std::string text = platform::base64Encode(bytes);
        benchmark::DoNotOptimize(text.data());
    };
    const auto action = [&] {
        fs->readFileAtURL(url, 0, -1, [](std::optional<platform::Bytes> data, std::optional<std::string>, std::int32_t) {
            if (!data) return;
            auto result = BRSPluginResult::resultWithStatusMessageAsArrayBuffer(BRSCommandStatusOK, *data);
            std::string answer = result->argumentsAsJSON();
            benchmark::DoNotOptimize(answer.data());
        });
    };
    // The two take turns, round after round.
    std::vector<double> plainMs, actionMs, ratios;
    for (int round = 0; round < kRounds; ++round) {
        plainMs.push_back(milliseconds(plainRead));
        actionMs.push_back(milliseconds(action));
        ratios.push_back(actionMs.back() / plainMs.back());
    }
    const auto print = [](const char* label, const std::vector<double>& values, const char* unit) {
        const auto s = bench::spread(values);
        std::printf("  %-36s %8.2f%s [%.2f-%.2f]\n", label, s.median, unit, s.low, s.high);
    };
    std::printf("16 MiB, median of %d rounds [its spread: the rounds a quarter of the way in from either end]\n",
                kRounds);
    print("plain read + Base64:", plainMs, " ms");
    print("readAsArrayBuffer (read, answer):", actionMs, " ms");
    print("ratio (target: at most 3x):", ratios, "x");
    platform::FileManager::removeItem(folder);
    return 0;
}
