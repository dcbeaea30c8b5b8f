// Whitelist matching over 100 entries (hosts, "*." domains, folder paths, ports, other schemes):
// a mix of allowed and refused URLs, then the refused ones alone, which try every pattern. Then the
// worst cases for a path pattern: a 256-character literal between two "*" that almost matches
// everywhere in a long path, which a plain substring search reads once per position (the time per
// decision must grow with the path's length alone).

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/core/Url.h"
#include "shell/BRSWhitelist.h"

namespace {

// Schemes are letters only: "app" and one letter per index.
std::string appScheme(int i) { return "app" + std::string(1, static_cast<char>('a' + i)); }

std::vector<std::string> entries() {
    std::vector<std::string> list;
    for (int i = 0; i < 25; ++i) {
        list.push_back("site" + std::to_string(i) + ".example.com");
        list.push_back("*.cdn" + std::to_string(i) + ".example.net");
        list.push_back("https://api" + std::to_string(i) + ".example.org/v1/*");
        list.push_back(i % 2 ? "http://host" + std::to_string(i) + ".example.io:8080" : appScheme(i) + ":*");
    }
    return list;
}

const BRSWhitelist& whitelist() {
    static const BRSWhitelist list(entries());
    return list;
}

std::vector<platform::Url> urls(const std::vector<std::string>& texts) {
    std::vector<platform::Url> list;
    for (const auto& text : texts) list.push_back(*platform::Url::parse(text));
    return list;
}

const std::vector<platform::Url>& mixedUrls() {
    static const auto list = urls({
        "http://site0.example.com/index.html",            // first entry
        "https://a.b.cdn24.example.net/lib.js",           // late entry
        "https://api12.example.org/v1/users/7?x=1",       // middle, folder path
        "http://host23.example.io:8080/x",                // port
        "appk:open",                                      // other scheme (index 10)
        "https://evil.example.com/",                      // refused
        "https://api12.example.org/v2/users",             // refused: path
        "https://api12.example.org/v1/../admin",          // refused: dot segments
        "http://host23.example.io/x",                     // refused: no port
        "tel:+100",                                       // refused: scheme
    });
    return list;
}

const std::vector<platform::Url>& refusedUrls() {
    static const auto list = urls({
        "https://evil.example.com/",
        "https://api12.example.org/v2/users",
        "http://host23.example.io/x",
        "ftp://site3.example.com/file",
    });
    return list;
}

void run(benchmark::State& state, const std::vector<platform::Url>& list) {
    const auto& allow = whitelist();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(allow.URLIsAllowed(list[i], false));
        if (++i == list.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_WhitelistMixed(benchmark::State& state) { run(state, mixedUrls()); }
void BM_WhitelistRefused(benchmark::State& state) { run(state, refusedUrls()); }

// "/*aaa...ab*" (256 characters between the stars) against "/aaa...a" of the given length.
void BM_WhitelistLongLiteralInLongPath(benchmark::State& state) {
    const auto pathLength = static_cast<std::size_t>(state.range(0));
    const BRSWhitelist list({"https://example.com/*" + std::string(255, 'a') + "b*"});
    const auto url = *platform::Url::parse("https://example.com/" + std::string(pathLength, 'a'));
    for (auto _ : state) benchmark::DoNotOptimize(list.URLIsAllowed(url, false));
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(pathLength));
}

}  // namespace

BENCHMARK(BM_WhitelistMixed);
BENCHMARK(BM_WhitelistRefused);
BENCHMARK(BM_WhitelistLongLiteralInLongPath)
    ->Arg(8 << 10)
    ->Arg(64 << 10)
    ->Unit(benchmark::kMicrosecond);
