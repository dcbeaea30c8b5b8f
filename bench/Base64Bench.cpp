// Base64 of a 64 MiB buffer, side by side with a plain copy of the same buffer, so one run shows
// how many copies an encode or a decode costs (encoding should cost no more than ten).

#include <benchmark/benchmark.h>

#include <cstring>

#include "platform/core/Base64.h"

namespace {

constexpr std::size_t kSize = 64 * 1024 * 1024;

const platform::Bytes& input() {
    static const platform::Bytes bytes = [] {
        platform::Bytes b(kSize);
        std::uint32_t x = 12345;
        for (auto& byte : b) {
            x = x * 1664525u + 1013904223u;
            byte = static_cast<std::uint8_t>(x >> 24);
        }
        return b;
    }();
    return bytes;
}

void BM_Copy(benchmark::State& state) {
    const auto& in = input();
    for (auto _ : state) {
        platform::Bytes copy(in.size());
        std::memcpy(copy.data(), in.data(), in.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

void BM_Encode(benchmark::State& state) {
    const auto& in = input();
    for (auto _ : state) {
        std::string text = platform::base64Encode(in);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

void BM_Decode(benchmark::State& state) {
    const std::string text = platform::base64Encode(input());
    for (auto _ : state) {
        auto bytes = platform::base64Decode(text);
        benchmark::DoNotOptimize(bytes->data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

}  // namespace

BENCHMARK(BM_Copy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Encode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
