// Base64 of a 16 MiB buffer (a large save), side by side with a plain copy of the same buffer, so
// one run shows how many copies an encode or a decode costs (encoding should cost no more than
// ten). Each pair writes into the same kind of memory: the encoder into a buffer already touched
// against a copy into one; the encoder's new text and the decoder's new bytes against a copy into a
// new buffer. With the app's allocator setting (BenchMain.cpp) a new buffer of this size reuses
// memory freed before, as the app's messages do.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "platform/core/Base64.h"

namespace {

constexpr std::size_t kSize = 16 * 1024 * 1024;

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
    auto copy = std::make_unique_for_overwrite<std::uint8_t[]>(in.size());
    std::memset(copy.get(), 1, in.size());  // its pages are mapped before the first round
    for (auto _ : state) {
        std::memcpy(copy.get(), in.data(), in.size());
        benchmark::DoNotOptimize(copy.get());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kSize));
}

void BM_CopyToNew(benchmark::State& state) {
    const auto& in = input();
    for (auto _ : state) {
        platform::Bytes copy(in);
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kSize));
}

void BM_EncodeInto(benchmark::State& state) {
    const auto& in = input();
    const std::size_t length = platform::base64EncodedLength(in.size());
    auto text = std::make_unique_for_overwrite<char[]>(length);
    std::memset(text.get(), 1, length);
    for (auto _ : state) {
        platform::base64EncodeInto(in, text.get());
        benchmark::DoNotOptimize(text.get());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kSize));
}

void BM_Encode(benchmark::State& state) {
    const auto& in = input();
    for (auto _ : state) {
        std::string text = platform::base64Encode(in);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kSize));
}

void BM_Decode(benchmark::State& state) {
    const std::string text = platform::base64Encode(input());
    for (auto _ : state) {
        auto bytes = platform::base64Decode(text);
        benchmark::DoNotOptimize(bytes->data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kSize));
}

}  // namespace

BENCHMARK(BM_Copy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeInto)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyToNew)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Encode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode)->Unit(benchmark::kMillisecond);
