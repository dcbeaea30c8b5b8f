#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Error.h"
#include "platform/core/Json.h"

namespace platform {

// An application bundle: a folder holding Info.plist (XML property list), config.xml and www/.
// Immutable once made, except for the lazily read string tables; safe to share between threads.
class Bundle {
public:
    // Reads Info.plist: a missing or bad one gives an empty dictionary, and so does one that is there
    // but cannot be read (infoReadError() then says why).
    explicit Bundle(std::string path);

    // The process's main bundle: the one given to setMain(), else the folder of the executable.
    static std::shared_ptr<const Bundle> main();
    static void setMain(const std::string& path);

    const std::string& path() const { return path_; }
    const Json& infoDictionary() const { return info_; }  // always a Json object
    const std::optional<Error>& infoReadError() const { return infoReadError_; }
    std::optional<Json> objectForInfoDictionaryKey(std::string_view key) const;
    std::optional<std::string> bundleIdentifier() const;  // CFBundleIdentifier, when a text
    std::optional<std::string> executableName() const;    // CFBundleExecutable, when a text

    // The path of <directory>/<name>.<type> in the bundle when a file or folder exists there. An
    // empty type adds no suffix; an empty directory means the top level.
    std::optional<std::string> pathForResource(std::string_view name, std::string_view type = {},
                                               std::string_view directory = {}) const;

    // The text for `key` in <lang>.lproj/<table>.strings (table: "Localizable" when absent), for the
    // first of the preferred languages that has it. Not found: `value` when not empty, else the key.
    std::string localizedString(const std::string& key, const std::string& value = {},
                                const std::optional<std::string>& table = std::nullopt) const;

    // Languages tried by localizedString(), most wanted first: those of LANGUAGE / LC_ALL /
    // LC_MESSAGES / LANG (as "de_DE" and "de"), then "Base" and "en".
    static std::vector<std::string> preferredLanguages();

private:
    using StringTable = std::map<std::string, std::string>;
    const StringTable* stringTable(const std::string& language, const std::string& table) const;

    std::string path_;
    Json info_;
    std::optional<Error> infoReadError_;
    mutable std::mutex tablesMutex_;
    mutable std::map<std::string, std::optional<StringTable>> tables_;  // "<lang>/<table>" -> contents
};

// The largest .strings table read; a larger one counts as missing.
inline constexpr std::uint64_t kMaxStringsFileSize = 4 << 20;

// Parses the text of a .strings file ("key" = "value"; with C comments); nullopt when malformed.
[[nodiscard]] std::optional<std::map<std::string, std::string>> parseStringsFile(std::string_view text);

}  // namespace platform
