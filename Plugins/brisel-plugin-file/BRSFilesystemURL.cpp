#include "Plugins/brisel-plugin-file/BRSFilesystemURL.h"

namespace {

bool isLocalFileSystemURL(const platform::Url& url) {
    return url.scheme() == BRSFilesystemURL::kScheme && url.host() == BRSFilesystemURL::kHost;
}

// The path with its escapes decoded and a trailing "/" dropped; nullopt when an escape does not
// decode to UTF-8 (the URL then names nothing, rather than the root).
std::optional<std::string> decodedPath(const platform::Url& url) {
    const std::string path = url.path();
    if (path.empty() && !url.percentEncodedPath().empty() && url.percentEncodedPath() != "/") return std::nullopt;
    return path;
}

}  // namespace

BRSFilesystemURL BRSFilesystemURL::fileSystemURLWithString(std::string_view text) {
    if (auto url = platform::Url::parse(text)) return fileSystemURLWithURL(*url);
    return BRSFilesystemURL();
}

BRSFilesystemURL BRSFilesystemURL::fileSystemURLWithURL(const platform::Url& url) {
    BRSFilesystemURL record;
    record.url_ = url;
    record.fullPath_ = fullPathForLocalURI(url);
    // A path that cannot be decoded names no item, and so no file system either.
    if (record.fullPath_) record.fileSystemName_ = filesystemNameForLocalURI(url);
    return record;
}

std::string BRSFilesystemURL::absoluteURL() const {
    return std::string("brsfile://localhost/") + fileSystemName_.value_or("(null)") + fullPath_.value_or("(null)");
}

std::optional<std::string> BRSFilesystemURL::filesystemNameForLocalURI(const platform::Url& url) {
    if (isLocalFileSystemURL(url)) {
        if (!decodedPath(url)) return std::nullopt;
        auto components = url.pathComponents();
        if (components.size() > 1) return std::move(components[1]);
        return std::nullopt;
    }
    if (url.scheme() == platform::kPhotoLibraryScheme) return std::string(platform::kPhotoLibraryScheme);
    return std::nullopt;
}

std::optional<std::string> BRSFilesystemURL::fullPathForLocalURI(const platform::Url& url) {
    if (isLocalFileSystemURL(url)) {
        auto path = decodedPath(url);
        if (!path) return std::nullopt;
        if (auto query = url.query()) *path += "?" + *query;
        const auto slash = path->size() > 1 ? path->find('/', 1) : std::string::npos;
        return slash == std::string::npos ? std::string() : path->substr(slash);
    }
    if (url.scheme() == platform::kPhotoLibraryScheme) {
        // What follows "<scheme>:/".
        const std::size_t prefixLength = platform::kPhotoLibraryScheme.size() + 2;
        const std::string& text = url.absoluteString();
        return text.size() > prefixLength ? text.substr(prefixLength) : std::string();
    }
    return std::nullopt;
}
