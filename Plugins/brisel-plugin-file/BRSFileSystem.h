#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "Plugins/brisel-plugin-file/BRSFileError.h"
#include "Plugins/brisel-plugin-file/BRSFilesystemURL.h"
#include "platform/core/Json.h"
#include "platform/core/Url.h"
#include "shell/BRSPluginResult.h"

// A named store of items that the file plugin reaches by file-system URL. Every operation may be
// called from any thread; file systems are made with std::make_shared. A file system's name and URL transformer are set before its first use
// and never change afterwards.
//
// Results are built by the file system and sent to the page unchanged. Failures are results too:
// most are status 6 (IO error) with a BRSFileError number as message.
class BRSFileSystem : public std::enable_shared_from_this<BRSFileSystem> {
public:
    using UrlTransformer = std::function<platform::Url(const platform::Url&)>;
    using ResultCallback = std::function<void(BRSPluginResult::Ptr)>;
    // The data (nullopt: none), the item's MIME type (nullopt: none) and a BRSFileError number, 0
    // for success.
    using ReadCallback = std::function<void(std::optional<platform::Bytes>, std::optional<std::string>, std::int32_t)>;

    explicit BRSFileSystem(std::string name) : name_(std::move(name)) {}
    virtual ~BRSFileSystem() = default;
    BRSFileSystem(const BRSFileSystem&) = delete;
    BRSFileSystem& operator=(const BRSFileSystem&) = delete;

    // Status 1 with the entry record of the item, or a failure.
    virtual BRSPluginResult::Ptr entryForLocalURI(const BRSFilesystemURL& url) = 0;
    // The item at the requested path below the folder, found or created as the options
    // ("create", "exclusive", "getDir") say.
    virtual BRSPluginResult::Ptr getFileForURL(const BRSFilesystemURL& folder, const platform::Json& requestedPath,
                                               const platform::Json& options) = 0;
    // The entry of the item's folder; the root is its own parent.
    virtual BRSPluginResult::Ptr getParentForURL(const BRSFilesystemURL& url) = 0;
    // Status 1 or status 9, with no message.
    virtual BRSPluginResult::Ptr setMetadataForURL(const BRSFilesystemURL& url, const platform::Json& metadata) = 0;
    // Status 1 with no message, or a failure.
    virtual BRSPluginResult::Ptr removeFileAtURL(const BRSFilesystemURL& url) = 0;
    virtual BRSPluginResult::Ptr recursiveRemoveFileAtURL(const BRSFilesystemURL& url) = 0;
    // Status 1 with an array of entry records.
    virtual BRSPluginResult::Ptr readEntriesAtURL(const BRSFilesystemURL& url) = 0;
    // Status 1 with the file's new length, or a failure.
    virtual BRSPluginResult::Ptr truncateFileAtURL(const BRSFilesystemURL& url, std::uint64_t position) = 0;
    // Writes the data at the position (a new file from its start; past the end, the gap is filled
    // with zero bytes) and then cuts the file at the end of what was written, so that a failed
    // write leaves the bytes it did not reach. Status 1 with the number of bytes written, or a
    // failure.
    virtual BRSPluginResult::Ptr writeToFileAtURL(const BRSFilesystemURL& url, std::span<const std::uint8_t> data,
                                                  std::uint64_t position) = 0;
    // Copies (or moves) the source item into the destination folder under the new name; called on
    // the destination's file system. The callback runs exactly once, with the new item's entry.
    virtual void copyFileToURL(const BRSFilesystemURL& destinationFolder, const std::string& newName,
                               const std::shared_ptr<BRSFileSystem>& sourceFileSystem, const BRSFilesystemURL& source,
                               bool copy, ResultCallback callback) = 0;
    // The bytes [start, end) of the item, to its end when end is below 0. The callback runs
    // exactly once.
    virtual void readFileAtURL(const BRSFilesystemURL& url, std::int64_t start, std::int64_t end,
                               ReadCallback callback) = 0;
    // The callback runs exactly once with status 1 and the metadata record, or a failure.
    virtual void getFileMetadataForURL(const BRSFilesystemURL& url, ResultCallback callback) = 0;
    // The entry record of the item; nullopt when it does not exist.
    virtual std::optional<platform::Json> makeEntryForLocalURL(const BRSFilesystemURL& url) = 0;
    // The entry record built from the full path and the flag alone, without looking at storage.
    virtual platform::Json makeEntryForPath(const std::string& fullPath, bool isDirectory) = 0;

    // Optional operations: nullopt means "none", also for a file system that does not offer them.
    // The item's native path.
    virtual std::optional<std::string> filesystemPathForURL(const BRSFilesystemURL&) { return std::nullopt; }
    // The file-system URL of a native path inside this file system's root.
    virtual std::optional<BRSFilesystemURL> URLforFilesystemPath(const std::string&) { return std::nullopt; }

    const std::string& name() const { return name_; }
    const UrlTransformer& urlTransformer() const { return urlTransformer_; }
    // Only before the file system is first used (the registry sets it at registration).
    void setUrlTransformer(UrlTransformer transformer) { urlTransformer_ = std::move(transformer); }

    // The last path component of a full path: "/" for "/", "" for "", "b" for "/a/b/".
    static std::string lastPathComponent(const std::string& path);
    // Whether a page's name for a new item is exactly one path component with no ":" or "?" (not
    // "", ".", ".." and without "/" or NUL): a "?" would cut the item's URL short.
    static bool isValidNewName(std::string_view name);
    // Status 6 or 9 with the error number as message.
    static BRSPluginResult::Ptr ioError(std::int32_t error);
    static BRSPluginResult::Ptr error(std::int32_t error);
    // The number of bytes of the slice [start, end): end - start, exact over the whole range of
    // both, and 0 when end is not after start.
    static std::uint64_t sliceLength(std::int64_t start, std::int64_t end);

protected:
    // The absolute text of a native URL after the transformer; nullopt when none can be formed.
    std::optional<std::string> transformedUrlText(std::optional<platform::Url> url) const;
    // The entry record without its native URL: a folder's full path ends in "/".
    platform::Json entryRecord(const std::string& fullPath, const std::string& entryName, bool isDirectory) const;

private:
    std::string name_;
    UrlTransformer urlTransformer_;
};
