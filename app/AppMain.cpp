#include "app/AppMain.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/BuiltinClasses.h"
#include "platform/core/AppContainer.h"
#include "platform/core/Bundle.h"
#include "platform/core/FileManager.h"

std::optional<AppOptions> parseAppOptions(int argc, char** argv, const std::string& defaultBundle) {
    AppOptions options;
    options.bundlePath = defaultBundle;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc) return std::nullopt;
            return std::string(argv[++i]);
        };
        std::optional<std::string> v;
        if (arg == "--bundle" && (v = value())) {
            options.bundlePath = *v;
        } else if (arg == "--home" && (v = value())) {
            options.home = *v;
        } else if (arg == "--ad-network" && (v = value())) {
            options.adNetwork = *v;
        } else if (arg == "--exit-after" && (v = value())) {
            char* end = nullptr;
            double seconds = std::strtod(v->c_str(), &end);
            if (end == v->c_str() || *end != '\0' || seconds < 0) {
                std::fprintf(stderr, "brisel: --exit-after takes a number of seconds\n");
                return std::nullopt;
            }
            options.exitAfter = seconds;
        } else {
            std::fprintf(stderr, "usage: brisel [--bundle DIR] [--home DIR] [--exit-after SECONDS] [--ad-network FILE] [--screen WxH] [--open-url URL]\n");
            return std::nullopt;
        }
    }
    return options;
}

std::optional<std::string> startupProblem(const AppOptions& options) {
    if (!platform::FileManager::isDirectory(options.bundlePath)) return "No bundle folder at " + options.bundlePath;
    if (!platform::FileManager::isDirectory(options.bundlePath + "/www"))
        return "The bundle " + options.bundlePath + " has no www/ folder";
    // The identifier names the app's data folder and its preference file.
    const auto identifier = platform::Bundle(options.bundlePath).bundleIdentifier();
    if (identifier && !platform::AppContainer::isPlainName(*identifier)) {
        return "The bundle identifier (CFBundleIdentifier) \"" + *identifier +
               "\" cannot name a folder: use letters, digits, \".\", \"-\" and \"_\"";
    }
    return std::nullopt;
}

void prepareApp(const AppOptions& options) {
    platform::Bundle::setMain(options.bundlePath);
    auto identifier = platform::Bundle::main()->bundleIdentifier();
    if (!identifier || !platform::AppContainer::isPlainName(*identifier)) identifier = "brisel";
    std::string root = options.home ? *options.home : platform::AppContainer::defaultRoot(*identifier);
    platform::AppContainer::setCurrent(std::make_shared<platform::AppContainer>(root));
    registerBuiltinClasses();
}
