/*
 * Shared helpers for every file system: checking a page's name for a new item, taking the last
 * component of a full path, building failure results, building entry records, turning a native URL
 * into transformed text, and sizing a byte slice. The entry record and URL helpers read the name
 * and transformer set on the instance.
 */
#include "Plugins/brisel-plugin-file/BRSFileSystem.h"

bool BRSFileSystem::isValidNewName(std::string_view name) {
    // The explicit length of 4 keeps the NUL byte in the set; built from the literal alone, the
    // view would stop before it.
    constexpr std::string_view kRefused(":?/\0", 4);
    return !name.empty() && name != "." && name != ".." && name.find_first_of(kRefused) == std::string_view::npos;
}

std::string BRSFileSystem::lastPathComponent(const std::string& path) {
    // Trailing slashes are dropped, but one "/" is always kept: "/a/b/" becomes "/a/b", whose last
    // "/" is at index 2, giving "b"; "//" becomes "/".
    std::string_view text = path;
    while (text.size() > 1 && text.back() == '/') text.remove_suffix(1);
    if (text == "/") return "/";
    const auto slash = text.rfind('/');
    return std::string(slash == std::string_view::npos ? text : text.substr(slash + 1));
}

BRSPluginResult::Ptr BRSFileSystem::ioError(std::int32_t error) {
    return BRSPluginResult::resultWithStatusMessageAsInt(BRSCommandStatusIOError, error);
}

BRSPluginResult::Ptr BRSFileSystem::error(std::int32_t error) {
    return BRSPluginResult::resultWithStatusMessageAsInt(BRSCommandStatusError, error);
}

platform::Json BRSFileSystem::entryRecord(const std::string& fullPath, const std::string& entryName,
                                          bool isDirectory) const {
    std::string path = fullPath;
    // A folder's path always ends in "/"; an empty folder path becomes "/".
    if (isDirectory && (path.empty() || path.back() != '/')) path += '/';
    return {{"isFile", !isDirectory},
            {"isDirectory", isDirectory},
            {"fullPath", path},
            {"name", entryName},
            {"filesystemName", name_}};
}

std::optional<std::string> BRSFileSystem::transformedUrlText(std::optional<platform::Url> url) const {
    if (!url) return std::nullopt;
    // The transformer works on a copy of the URL passed in.
    if (urlTransformer_) url = urlTransformer_(*url);
    return url->absoluteString();
}

// For start = INT64_MIN and end = INT64_MAX, this gives 2^64 - 1.
std::uint64_t BRSFileSystem::sliceLength(std::int64_t start, std::int64_t end) {
    // Taken modulo 2^64, the difference of the two is exact whenever end > start.
    return end > start ? static_cast<std::uint64_t>(end) - static_cast<std::uint64_t>(start) : 0;
}
