#pragma once

#include <optional>
#include <string>

#include "Plugins/brisel-plugin-file/BRSFileSystem.h"

// The device's photo library as a read-only file system: items can be read and asked about, and
// every other operation is refused with a fixed answer.
class BRSAssetLibraryFilesystem : public BRSFileSystem {
public:
    using BRSFileSystem::BRSFileSystem;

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
    // The photo library's own slice rule: an end not above the start reads the rest of the item.
    void readFileAtURL(const BRSFilesystemURL& url, std::int64_t start, std::int64_t end,
                       ReadCallback callback) override;
    void getFileMetadataForURL(const BRSFilesystemURL& url, ResultCallback callback) override;
    std::optional<platform::Json> makeEntryForLocalURL(const BRSFilesystemURL& url) override;
    platform::Json makeEntryForPath(const std::string& fullPath, bool isDirectory) override;
    // A path text for the page; it names no file on the device.
    std::optional<std::string> filesystemPathForURL(const BRSFilesystemURL& url) override;

    // The photo library's URL of the item ("assets-library://asset/...").
    static std::optional<platform::Url> assetLibraryURLForLocalURL(const BRSFilesystemURL& url);
    static std::optional<std::string> getMimeTypeFromPath(const std::optional<std::string>& path);
};
