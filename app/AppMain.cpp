/*
 * Handles the command line and the preparation done before launch. parseAppOptions turns the
 * arguments into options, or prints the reason to stderr and returns nothing. startupProblem
 * checks the bundle folder, its www folder, its Info.plist and its identifier, and reports the
 * first problem found. prepareApp installs the main bundle and the current app container, then
 * registers the built-in classes.
 */
#include "app/AppMain.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/BuiltinClasses.h"
#include "platform/core/AppContainer.h"
#include "platform/core/Bundle.h"
#include "platform/core/FileManager.h"
#include "platform/core/Text.h"
#include "platform/core/Url.h"

namespace {

constexpr const char* kUsage =
    "usage: brisel [--bundle DIR] [--home DIR] [--exit-after SECONDS] [--ad-network FILE] [--screen WxH] "
    "[--open-url URL]\n";

// "WxH" with two positive whole numbers.
std::optional<platform::Size> parseScreen(const std::string& text) {
    // Worked through for "375x667": the first strtol stops at 'x' with 375, and the second stops
    // at the terminator with 667. "375x" fails because no digits follow, and "0x10" fails because
    // the width is not positive.
    const char* start = text.c_str();
    char* end = nullptr;
    const long width = std::strtol(start, &end, 10);
    if (end == start || *end != 'x') return std::nullopt;
    const char* heightText = end + 1;
    const long height = std::strtol(heightText, &end, 10);
    // Both sides must lie in 1 to 10000, and nothing may follow the height.
    if (end == heightText || *end != '\0' || width <= 0 || height <= 0 || width > 10000 || height > 10000)
        return std::nullopt;
    return platform::Size{static_cast<double>(width), static_cast<double>(height)};
}

// A non-negative number of seconds.
std::optional<double> parseSeconds(const std::string& text) {
    char* end = nullptr;
    const double seconds = std::strtod(text.c_str(), &end);
    // The negated comparison rejects negative values and NaN; trailing text such as "5s" is
    // rejected by the end check.
    if (end == text.c_str() || *end != '\0' || !(seconds >= 0)) return std::nullopt;
    return seconds;
}

}  // namespace

std::optional<AppOptions> parseAppOptions(int argc, char** argv, const std::string& defaultBundle) {
    AppOptions options;
    options.bundlePath = defaultBundle;
    // Every option takes a value. When an option is repeated, the last value wins.
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        const bool known = name == "--bundle" || name == "--home" || name == "--ad-network" ||
                           name == "--exit-after" || name == "--screen" || name == "--open-url";
        if (!known) {
            std::fputs(kUsage, stderr);
            return std::nullopt;
        }
        // The option name is the last argument, so it has no value.
        if (i + 1 >= argc) {
            std::fprintf(stderr, "brisel: %s takes a value\n%s", name.c_str(), kUsage);
            return std::nullopt;
        }
        // The pre-increment consumes the value, so it is never read as an option name.
        const std::string value = argv[++i];
        auto wrong = [](const char* message) -> std::optional<AppOptions> {
            std::fprintf(stderr, "brisel: %s\n", message);
            return std::nullopt;
        };
        if (name == "--bundle") {
            options.bundlePath = value;
        } else if (name == "--home") {
            options.home = value;
        } else if (name == "--ad-network") {
            options.adNetwork = value;
        } else if (name == "--exit-after") {
            options.exitAfter = parseSeconds(value);
            if (!options.exitAfter) return wrong("--exit-after takes a number of seconds");
        } else if (name == "--screen") {
            options.onScreen.screen = parseScreen(value);
            if (!options.onScreen.screen) return wrong("--screen takes WIDTHxHEIGHT, for example 375x667");
        } else {
            // The URL only has to parse; it is stored as the original text.
            if (!platform::Url::parse(value)) return wrong("--open-url takes a URL");
            options.onScreen.openUrl = value;
        }
    }
    return options;
}

std::optional<std::string> startupProblem(const AppOptions& options) {
    // The checks run in this order, and only the first problem is reported.
    if (!platform::FileManager::isDirectory(options.bundlePath)) return "No bundle folder at " + options.bundlePath;
    if (!platform::FileManager::isDirectory(options.bundlePath + "/www"))
        return "The bundle " + options.bundlePath + " has no www/ folder";
    const platform::Bundle bundle(options.bundlePath);
    if (const auto& error = bundle.infoReadError()) return "The bundle's Info.plist cannot be read. " + error->description;
    // The identifier names the app's data folder and its preference file.
    const auto identifier = bundle.bundleIdentifier();
    // A bundle without an identifier passes this check; prepareApp then uses "brisel" as the name.
    if (identifier && !platform::AppContainer::isPlainName(*identifier)) {
        return "The bundle identifier (CFBundleIdentifier) \"" + platform::escapeControlCharacters(*identifier) +
               "\" cannot name a folder: use letters, digits, \".\", \"-\" and \"_\"";
    }
    return std::nullopt;
}

void prepareApp(const AppOptions& options) {
    platform::Bundle::setMain(options.bundlePath);
    auto identifier = platform::Bundle::main()->bundleIdentifier();
    // The same fallback is used when the identifier is absent or cannot name a folder, so the
    // container root always comes from a plain name.
    if (!identifier || !platform::AppContainer::isPlainName(*identifier)) identifier = "brisel";
    // --home replaces the default root, which is otherwise derived from the identifier.
    std::string root = options.home ? *options.home : platform::AppContainer::defaultRoot(*identifier);
    platform::AppContainer::setCurrent(std::make_shared<platform::AppContainer>(root));
    // Registered only after the bundle and the container are in place.
    registerBuiltinClasses();
}
