#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Url.h"
#include "platform/photos/PhotoLibrary.h"

// The parsed form of a file-system URL, "brsfile://localhost/<file system>/<full path>", or of a
// photo-library URL ("assets-library://..."), which names the file system "assets-library".
// Immutable once made, so it may be read from any thread.
class BRSFilesystemURL {
public:
    static constexpr std::string_view kScheme = "brsfile";
    static constexpr std::string_view kHost = "localhost";

    // Text that is not a well-formed URL gives a record with no URL, no name and no full path.
    static BRSFilesystemURL fileSystemURLWithString(std::string_view text);
    static BRSFilesystemURL fileSystemURLWithURL(const platform::Url& url);

    // The URL the record was made from; nullopt when its text was not a well-formed URL.
    const std::optional<platform::Url>& url() const { return url_; }
    // The name of the file system, such as "persistent"; nullopt when the URL names none.
    const std::optional<std::string>& fileSystemName() const { return fileSystemName_; }
    // The item's path in its file system: "/" and the components, "" for the root; the query, when
    // the URL has one, stays on it ("?" and the raw text). nullopt when the URL names no item.
    const std::optional<std::string>& fullPath() const { return fullPath_; }

    // "brsfile://localhost/" + name + full path, put in as they stand (no escaping).
    std::string absoluteURL() const;

    // The two parsing rules.
    static std::optional<std::string> filesystemNameForLocalURI(const platform::Url& url);
    static std::optional<std::string> fullPathForLocalURI(const platform::Url& url);

private:
    BRSFilesystemURL() = default;

    std::optional<platform::Url> url_;
    std::optional<std::string> fileSystemName_;
    std::optional<std::string> fullPath_;
};
