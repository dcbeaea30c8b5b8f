#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Plugins/brisel-plugin-file/BRSFileSystem.h"
#include "Plugins/brisel-plugin-file/BRSFilesystemURL.h"
#include "platform/core/Json.h"
#include "shell/BRSPlugin.h"

class BRSInvokedUrlCommand;

// The page's door to the app's files: a registry of named file systems, numbered in the order
// they are registered at start, and the page actions on their items.
class BRSFile : public BRSPlugin {
public:
    static constexpr const char* kClassName = "BRSFile";
    using FileSystems = std::vector<std::shared_ptr<BRSFileSystem>>;
    // Name and folder of each file system that can be added by preference, in this order.
    using AvailableFileSystems = std::vector<std::pair<std::string, std::string>>;

    static constexpr const char* kDefaultExtraFileSystems = "library,library-nosync,documents,documents-nosync,cache,bundle,root";

    // The running file plugin (set when it starts; it then stays for the life of the process).
    static std::shared_ptr<BRSFile> sharedInstance();

    void pluginInitialize() override;
    const ActionTable& actionTable() const override;

    // --- the registry (readable from any thread)
    // Main thread only: the roots of the local file systems in the app's container also hold the
    // older web view's own file loads (platform::WebFileRoots).
    void registerFilesystem(std::shared_ptr<BRSFileSystem> fileSystem);
    // A snapshot: registration publishes a new list, never changes one that was handed out.
    std::shared_ptr<const FileSystems> fileSystems() const;
    std::shared_ptr<BRSFileSystem> fileSystemByName(const std::string& name) const;
    std::shared_ptr<BRSFileSystem> filesystemForURL(const BRSFilesystemURL& url) const;
    // A page's URL argument: a "file://" URL mapped to the file system holding its item (links
    // resolved), anything else parsed as a file-system URL. A value that is not text names nothing.
    BRSFilesystemURL fileSystemURLforArg(const platform::Json& argument) const;
    std::optional<BRSFilesystemURL> fileSystemURLforLocalPath(const std::string& path) const;
    std::optional<std::string> filesystemPathForURL(const BRSFilesystemURL& url) const;
    std::optional<platform::Json> makeEntryForPath(const std::string& fullPath, const std::string& fileSystemName,
                                                   bool isDirectory) const;
    std::optional<platform::Json> makeEntryForLocalURL(const BRSFilesystemURL& url) const;
    std::optional<platform::Json> makeEntryForURL(const platform::Url& url) const;
    std::optional<platform::Json> getDirectoryEntry(const std::string& path, bool isDirectory) const;
    static std::optional<std::string> getMimeTypeFromPath(const std::optional<std::string>& path);
    static std::optional<std::uint64_t> checkFreeDiskSpace(const std::string& path);
    std::vector<std::string> getExtraFileSystemsPreference() const;
    static AvailableFileSystems getAvailableFileSystems();
    void registerExtraFileSystems(const std::vector<std::string>& names, const AvailableFileSystems& available);
    // Creates the folder and excludes it from backups; failures are ignored.
    static void makeNonSyncable(const std::string& path);

    const std::string& rootDocsPath() const { return rootDocsPath_; }
    const std::string& appDocsPath() const { return appDocsPath_; }
    const std::string& appLibraryPath() const { return appLibraryPath_; }
    const std::string& appTempPath() const { return appTempPath_; }

    // --- page actions: entries and metadata
    void requestFileSystem(const BRSInvokedUrlCommand& command);
    void requestAllFileSystems(const BRSInvokedUrlCommand& command);
    void requestAllPaths(const BRSInvokedUrlCommand& command);
    void resolveLocalFileSystemURI(const BRSInvokedUrlCommand& command);
    void getDirectory(const BRSInvokedUrlCommand& command);
    void getFile(const BRSInvokedUrlCommand& command);
    void getParent(const BRSInvokedUrlCommand& command);
    void setMetadata(const BRSInvokedUrlCommand& command);
    void remove(const BRSInvokedUrlCommand& command);
    void removeRecursively(const BRSInvokedUrlCommand& command);
    void copyTo(const BRSInvokedUrlCommand& command);
    void moveTo(const BRSInvokedUrlCommand& command);
    void getFileMetadata(const BRSInvokedUrlCommand& command);
    void readEntries(const BRSInvokedUrlCommand& command);
    void testFileExists(const BRSInvokedUrlCommand& command);
    void testDirectoryExists(const BRSInvokedUrlCommand& command);
    void getFreeDiskSpace(const BRSInvokedUrlCommand& command);
    void _getLocalFilesystemPath(const BRSInvokedUrlCommand& command);

    // --- page actions: content
    void readAsText(const BRSInvokedUrlCommand& command);
    void readAsDataURL(const BRSInvokedUrlCommand& command);
    void readAsArrayBuffer(const BRSInvokedUrlCommand& command);
    void readAsBinaryString(const BRSInvokedUrlCommand& command);
    void truncate(const BRSInvokedUrlCommand& command);
    void write(const BRSInvokedUrlCommand& command);

private:
    enum class ReadKind { Text, DataURL, ArrayBuffer, BinaryString };

    void send(const BRSPluginResult::Ptr& result, const BRSInvokedUrlCommand& command) const;
    // Sends the answer from any thread, through the plugin held weakly.
    BRSFileSystem::ResultCallback answerLater(const BRSInvokedUrlCommand& command);
    // The steps shared by the actions that hand one URL to one file system.
    template <typename Operation>
    void withFileSystem(const BRSInvokedUrlCommand& command, Operation operation);
    void doCopyMove(const BRSInvokedUrlCommand& command, bool isCopy);
    void removeItem(const BRSInvokedUrlCommand& command, bool recursive);
    void readAs(const BRSInvokedUrlCommand& command, ReadKind kind);
    // Whether the native path names the root of a registered local file system, under any of its
    // names (the root of another file system, a folder of "root", a link to it): such an item is
    // never moved or removed, and nothing is moved onto it.
    bool isRootOfAnyFileSystem(const std::string& nativePath) const;
    // The native path of the URL's item when the file system is a local one.
    static std::optional<std::string> localPathForURL(BRSFileSystem& fileSystem, const BRSFilesystemURL& url);
    std::string persistentFileLocation() const;

    std::string rootDocsPath_;
    std::string appDocsPath_;
    std::string appLibraryPath_;
    std::string appTempPath_;
    mutable std::mutex fileSystemsMutex_;
    std::shared_ptr<const FileSystems> fileSystems_ = std::make_shared<const FileSystems>();
};
