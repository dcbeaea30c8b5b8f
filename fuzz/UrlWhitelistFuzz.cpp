// URL text and whitelist entries. The first line holds entries separated by spaces, the rest is
// a URL, also read as a reference against a fixed base; every decision must come quickly (the
// run's per-input time limit catches matching that backtracks).
#include "fuzz/FuzzSupport.h"
#include "platform/core/Url.h"
#include "shell/BRSWhitelist.h"

namespace {

std::vector<std::string> entries(std::string_view line) {
    std::vector<std::string> out;
    while (!line.empty()) {
        auto space = line.find(' ');
        if (space != 0) out.emplace_back(line.substr(0, space));
        if (space == std::string_view::npos) break;
        line.remove_prefix(space + 1);
    }
    return out;
}

void exercise(const platform::Url& url) {
    url.host(), url.port(), url.user(), url.password(), url.query(), url.fragment();
    url.pathComponents();
    url.deletingLastPathComponent();
    url.pathExtension();
    // The text a URL keeps is itself a URL that reads the same.
    auto again = platform::Url::parse(url.absoluteString());
    fuzz::require(again && again->path() == url.path() && again->host() == url.host());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quietLog();
    const auto input = fuzz::text(data, size);
    const auto newline = input.find('\n');
    const auto urlText = newline == std::string_view::npos ? input : input.substr(newline + 1);

    static const auto base = *platform::Url::parse("https://example.com/a/b/c?q#f");
    auto url = platform::Url::parse(urlText);
    if (url) exercise(*url);
    auto resolved = platform::Url::parse(urlText, base);
    if (resolved) exercise(*resolved);
    platform::removeDotSegments(urlText);
    if (auto decoded = platform::percentDecode(urlText)) {
        fuzz::require(platform::percentDecode(platform::percentEncode(*decoded, platform::kUrlPathAllowed)) == decoded);
    }

    if (newline == std::string_view::npos) return 0;
    BRSWhitelist whitelist(entries(input.substr(0, newline)));
    if (url) whitelist.URLIsAllowed(*url);
    if (resolved) whitelist.URLIsAllowed(*resolved);
    return 0;
}
