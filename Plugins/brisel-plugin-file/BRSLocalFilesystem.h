#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Plugins/brisel-plugin-file/BRSFileSystem.h"
#include "platform/core/RootFolder.h"

// A file system whose items are stored below a folder of the device (its root). Every native path
// made from a full path stays inside that root, and every operation acts only on what lies at or
// below the root once symbolic links are resolved: reads of an item that leads out of it answer
// error 1 (not found), changes error 2 (security); setMetadata refuses it as it refuses anything,
// and getFileMetadata describes a last link itself. Each operation acts on the item it resolved,
// through the folder that holds it (platform::ItemAt), never again by its path.
class BRSLocalFilesystem : public BRSFileSystem {
public:
    // The root is an absolute path; trailing "/"s are dropped ("/" stays "/").
    BRSLocalFilesystem(std::string name, std::string root);

    const std::string& fsRoot() const { return root_.path; }
    // The root with its links resolved, once, when the file system is made.
    const std::string& resolvedRoot() const { return root_.resolved; }
    const platform::RootFolder& rootFolder() const { return root_; }

    BRSPluginResult::Ptr entryForLocalURI(const BRSFilesystemURL& url) override;
    BRSPluginResult::Ptr getFileForURL(const BRSFilesystemURL& folder, const platform::Json& requestedPath,
                                       const platform::Json& options) override;
    BRSPluginResult::Ptr getParentForURL(const BRSFilesystemURL& url) override;
    BRSPluginResult::Ptr setMetadataForURL(const BRSFilesystemURL& url, const platform::Json& metadata) override;
    BRSPluginResult::Ptr removeFileAtURL(const BRSFilesystemURL& url) override;
    BRSPluginResult::Ptr recursiveRemoveFileAtURL(const BRSFilesystemURL& url) override;
    BRSPluginResult::Ptr readEntriesAtURL(const BRSFilesystemURL& url) override;
    BRSPluginResult::Ptr truncateFileAtURL(const BRSFilesystemURL& url, std::uint64_t position) override;
    BRSPluginResult::Ptr writeToFileAtURL(const BRSFilesystemURL& url, std::span<const std::uint8_t> data,
                                          std::uint64_t position) override;
    void copyFileToURL(const BRSFilesystemURL& destinationFolder, const std::string& newName,
                       const std::shared_ptr<BRSFileSystem>& sourceFileSystem, const BRSFilesystemURL& source,
                       bool copy, ResultCallback callback) override;
    void readFileAtURL(const BRSFilesystemURL& url, std::int64_t start, std::int64_t end,
                       ReadCallback callback) override;
    void getFileMetadataForURL(const BRSFilesystemURL& url, ResultCallback callback) override;
    std::optional<platform::Json> makeEntryForLocalURL(const BRSFilesystemURL& url) override;
    platform::Json makeEntryForPath(const std::string& fullPath, bool isDirectory) override;
    std::optional<std::string> filesystemPathForURL(const BRSFilesystemURL& url) override;
    std::optional<BRSFilesystemURL> URLforFilesystemPath(const std::string& path) override;

    // The text before the first "?".
    static std::string stripQueryParametersFromPath(std::string_view path);
    // Drops empty components, and each ".." with the component before it (a leading ".." alone);
    // "." components stay. A leading "/" is kept. "a/../../c" gives "c", "/../x" gives "/x".
    static std::string normalizePath(std::string_view path);
    // The native path of a full path: the query cut off, "." and ".." resolved, joined below the
    // root with one "/". Always the root or a path below it; nullopt for a path holding NUL.
    std::optional<std::string> filesystemPathForFullPath(std::string_view fullPath) const;
    // The full path of a native path below the root ("" for the root itself); nullopt outside it.
    std::optional<std::string> fullPathForFileSystemPath(std::string_view path) const;
    // The characters that stay unescaped in the paths of file-system URLs.
    static constexpr platform::CharacterSet kPathCharacters{
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~!$&'()*+,=@/"};
    // The file URL of a native path, ending in "/" when it names an existing folder.
    static platform::Url fileUrlOfItem(const std::string& nativePath);
    // The file-system URL of a full path, escaped as UTF-8.
    std::optional<BRSFilesystemURL> URLforFullPath(const std::optional<std::string>& fullPath) const;
    // The MIME type of a path by its extension; nullopt when there is none.
    static std::optional<std::string> getMimeTypeFromPath(const std::optional<std::string>& path);
    // Whether a folder may be copied or moved to the destination (not into itself).
    static bool canCopyMoveSrc(std::string_view source, std::string_view destination);

    // Test seam: the renameat(2) with which moves and copies put items in place.
    using RenameFunction = int (*)(int fromFolder, const char* from, int toFolder, const char* to);
    static void setRenameFunctionForTesting(RenameFunction rename);

private:
    // Where the URL's item lies once its links are resolved (the last one only when `followLast`):
    // the item to act on, held by its folder, or none, because the URL has no native path or
    // because it leads out of the root (`outside`).
    struct Target {
        std::optional<platform::ItemAt> item;
        bool outside = false;
        // The error number for a target with no path: 1 for a read, 2 for a change when outside.
        std::int32_t error(bool change) const;
    };
    Target targetOf(const BRSFilesystemURL& url, bool followLast) const;
    Target targetOfPath(const std::string& native, bool followLast) const;

    platform::RootFolder root_;
};
