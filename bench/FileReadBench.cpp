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
#include "platform/core/Base64.h"
#include "platform/core/FileManager.h"
#include "platform/core/Process.h"

namespace {

constexpr std::size_t kSize = 16u << 20;
constexpr int kRounds = 15;

template <typename Work>
double medianMilliseconds(Work work) {
    std::vector<double> times;
    for (int round = 0; round < kRounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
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

    const double plain = medianMilliseconds([&] {
        std::ifstream in(folder + "/save.bin", std::ios::binary);
        platform::Bytes bytes(kSize);
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        std::string text = platform::base64Encode(bytes);
        benchmark::DoNotOptimize(text.data());
    });
    const double action = medianMilliseconds([&] {
        fs->readFileAtURL(url, 0, -1, [](std::optional<platform::Bytes> data, std::optional<std::string>, std::int32_t) {
            if (!data) return;
            auto result = BRSPluginResult::resultWithStatusMessageAsArrayBuffer(BRSCommandStatusOK, *data);
            std::string answer = result->argumentsAsJSON();
            benchmark::DoNotOptimize(answer.data());
        });
    });
    std::printf("16 MiB, median of %d rounds\n", kRounds);
    std::printf("  plain read + Base64:                 %8.2f ms\n", plain);
    std::printf("  readAsArrayBuffer (read, answer):    %8.2f ms\n", action);
    std::printf("  ratio:                               %8.2fx (target: at most 3x)\n", action / plain);
    platform::FileManager::removeItem(folder);
    return 0;
}
