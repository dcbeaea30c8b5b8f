// The file plugin's actions, sent through the command registry to the app running over a real
// container that holds links inside and out of its roots, a deep folder and a pipe (see
// tests/support/ContainerHarness.h). Whatever the actions, nothing crashes, every command is
// answered, and the canary folder that the outside links point to stays as it was.
//
// The input is up to 16 lines, each an action and its arguments separated by tabs; an argument
// that reads as JSON is taken as such, any other as text. Texts may use the harness's shorthands
// ("$p/" for the persistent file system, "$d" for the deep folder, "$l" for an overlong path...).
#include <algorithm>

#include "fuzz/FuzzSupport.h"
#include "tests/support/ContainerHarness.h"

namespace {

using platform::Json;

// Positions and lengths past 1 MiB would only make sparse files that later reads would have to
// hold whole, which says nothing about where the actions act.
Json bounded(Json value) {
    if (value.is_number() && value.get<double>() > (1 << 20)) return 1 << 20;
    return value;
}

constexpr const char* kActions[] = {
    "requestFileSystem", "requestAllFileSystems", "requestAllPaths", "resolveLocalFileSystemURI", "getDirectory",
    "getFile", "getParent", "setMetadata", "remove", "removeRecursively", "copyTo", "moveTo", "getFileMetadata",
    "readEntries", "testFileExists", "testDirectoryExists", "getFreeDiskSpace", "_getLocalFilesystemPath",
    "readAsText", "readAsDataURL", "readAsArrayBuffer", "readAsBinaryString", "truncate", "write",
};

// An action of the plugin by its name, or picked by the field's first byte.
std::string actionNamed(std::string_view field) {
    for (const char* action : kActions)
        if (field == action) return action;
    const auto index = field.empty() ? 0u : static_cast<unsigned char>(field.front());
    return kActions[index % std::size(kActions)];
}

// Text as a page can send it: JSON carries UTF-8 only, so bytes past ASCII become "?" in text that
// does not parse as JSON.
Json argument(std::string_view text) {
    if (auto parsed = platform::parseJson(text)) return bounded(std::move(*parsed));
    std::string ascii(text);
    for (char& c : ascii)
        if (static_cast<unsigned char>(c) >= 0x80) c = '?';
    return ascii;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One app for the whole run; its log capture keeps the log off stderr, emptied for each input.
    static ContainerHarness* harness = new ContainerHarness();
    harness->app().log().clear();
    std::string_view input = fuzz::text(data, size);
    for (int line = 0; line < 16 && !input.empty(); ++line) {
        const auto end = std::min(input.find('\n'), input.size());
        std::string_view fields = input.substr(0, end);
        input.remove_prefix(std::min(end + 1, input.size()));
        const auto tab = std::min(fields.find('\t'), fields.size());
        const std::string action = actionNamed(fields.substr(0, tab));
        fields.remove_prefix(std::min(tab + 1, fields.size()));
        Json arguments = Json::array();
        while (!fields.empty() && arguments.size() < 6) {
            const auto next = std::min(fields.find('\t'), fields.size());
            arguments.push_back(argument(fields.substr(0, next)));
            fields.remove_prefix(std::min(next + 1, fields.size()));
        }
        fuzz::require(harness->call("File", action, std::move(arguments)).has_value());
    }
    harness->settle();
    fuzz::require(harness->canaryUnchanged());
    harness->reset();
    return 0;
}
