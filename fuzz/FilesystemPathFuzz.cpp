// File-system URL text from a page, and the native paths made from it. Whatever the text, a path
// the local file system makes stays at or below its root with no "." or ".." left in it, and maps
// back to the same full path and native path.
#include "Plugins/brisel-plugin-file/BRSFilesystemURL.h"
#include "Plugins/brisel-plugin-file/BRSLocalFilesystem.h"
#include "fuzz/FuzzSupport.h"

namespace {

bool hasDotComponent(std::string_view path) {
    while (!path.empty()) {
        const auto slash = path.find('/');
        const auto component = path.substr(0, slash);
        if (component == "." || component == "..") return true;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return false;
}

bool insideRoot(const std::string& native, const std::string& root) {
    if (root == "/") return native.starts_with('/');
    return native == root || (native.starts_with(root) && native[root.size()] == '/');
}

void checkNativePath(BRSLocalFilesystem& fileSystem, std::string_view fullPath) {
    const auto native = fileSystem.filesystemPathForFullPath(fullPath);
    if (!native) return;
    fuzz::require(insideRoot(*native, fileSystem.fsRoot()) && !hasDotComponent(*native));

    const auto back = fileSystem.fullPathForFileSystemPath(*native);
    fuzz::require(back.has_value());
    fuzz::require(fileSystem.filesystemPathForFullPath(*back) == native);
    // The URL made for the item names it again, unless its name does not decode as UTF-8.
    if (auto url = fileSystem.URLforFullPath(back); url && url->fullPath())
        fuzz::require(fileSystem.filesystemPathForURL(*url) == native);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quietLog();
    static BRSLocalFilesystem persistent("persistent", "/fuzz/Library/files");
    static BRSLocalFilesystem root("root", "/");
    const auto input = fuzz::text(data, size);

    const auto url = BRSFilesystemURL::fileSystemURLWithString(input);
    url.absoluteURL();
    if (const auto& fullPath = url.fullPath()) {
        checkNativePath(persistent, *fullPath);
        checkNativePath(root, *fullPath);
        BRSLocalFilesystem::getMimeTypeFromPath(fullPath);
    }
    checkNativePath(persistent, input);
    checkNativePath(root, input);

    const auto normalized = BRSLocalFilesystem::normalizePath(input);
    fuzz::require(normalized.find("/../") == std::string::npos && !normalized.starts_with("../") &&
                  normalized != ".." && !normalized.ends_with("/.."));
    fuzz::require(BRSLocalFilesystem::normalizePath(normalized) == normalized);
    return 0;
}
