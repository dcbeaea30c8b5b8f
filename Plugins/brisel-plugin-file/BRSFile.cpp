/*
 * The file plugin's start-up and its registry of named file systems. At start it publishes itself
 * as the shared instance, registers the URL protocol, works out the app's folders, and registers
 * file systems in a fixed order: temporary, persistent (chosen by preference), the photo library,
 * then the extras named by preference. A file system's position in that order is the type number
 * the page later asks for. The list is copy-on-write: registration builds a new vector under the
 * mutex and swaps the pointer, so readers take a snapshot and iterate it without the lock. The
 * lookup methods map page arguments, URLs and native paths onto the registered file systems.
 */
#include "Plugins/brisel-plugin-file/BRSFile.h"

#include <cstdlib>
#include <set>

#include "Plugins/brisel-plugin-file/BRSAssetLibraryFilesystem.h"
#include "Plugins/brisel-plugin-file/BRSFilesystemURLProtocol.h"
#include "Plugins/brisel-plugin-file/BRSLocalFilesystem.h"
#include "platform/core/AppContainer.h"
#include "platform/core/Bundle.h"
#include "platform/core/FileManager.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/core/Process.h"
#include "platform/core/RootFolder.h"
#include "platform/core/Text.h"
#include "platform/core/UrlLoading.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/web/WebFileRoots.h"
#include "shell/BRSCommandDelegate.h"
#include "shell/BRSSettings.h"

using platform::FileManager;
using platform::Json;

namespace {

// The mutex guards the plugin pointer, which may be read from any thread.
struct SharedInstance {
    std::mutex mutex;
    std::shared_ptr<BRSFile> plugin;
};

SharedInstance& sharedInstanceSlot() {
    // The lambda runs once, under the language's guarantee for function-local statics, and also
    // registers a process-reset hook. That hook clears the plugin pointer under the same lock.
    static SharedInstance* slot = [] {
        auto* made = new SharedInstance;  // never destroyed: URL loads may ask while the process exits
        platform::registerProcessReset([made] {
            std::lock_guard lock(made->mutex);
            made->plugin.reset();
        });
        return made;
    }();
    return *slot;
}

// A native path with its symbolic links resolved, as far as its folders exist (unchanged when
// that cannot be done).
std::string resolvingSymlinks(const std::string& path) {
    return platform::resolveLinks("/", path, true).value_or(path);
}

}  // namespace

// Returns a copy of the pointer taken under the lock. It is null before pluginInitialize has run,
// and again after the process-reset hook clears it.
std::shared_ptr<BRSFile> BRSFile::sharedInstance() {
    auto& slot = sharedInstanceSlot();
    std::lock_guard lock(slot.mutex);
    return slot.plugin;
}

// --- start

void BRSFile::pluginInitialize() {
    {
        auto& slot = sharedInstanceSlot();
        std::lock_guard lock(slot.mutex);
        slot.plugin = sharedAs<BRSFile>();
    }
    platform::UrlLoading::registerProtocolClass<BRSFilesystemURLProtocol>(BRSFilesystemURLProtocol::kClassName);
    {
        std::lock_guard lock(fileSystemsMutex_);
        // A fresh empty list is published here, so the type numbers assigned below always count
        // from zero.
        fileSystems_ = std::make_shared<const FileSystems>();
    }

    const auto container = platform::AppContainer::current();
    appLibraryPath_ = container->libraryPath() + "/files";
    appTempPath_ = platform::temporaryDirectory();
    while (appTempPath_.size() > 1 && appTempPath_.back() == '/') appTempPath_.pop_back();
    rootDocsPath_ = container->documentsPath();
    appDocsPath_ = rootDocsPath_ + "/files";

    const std::string location = persistentFileLocation();

    // Each registration depends on the one before it succeeding. If the temporary folder cannot be
    // created, it is not registered and every later file system moves down one type number, so the
    // persistent one becomes type 0.
    if (auto error = FileManager::createDirectory(appTempPath_, true))
        platform::log(platform::format("Unable to create temporary directory: %@", error->description));
    else
        registerFilesystem(std::make_shared<BRSLocalFilesystem>("temporary", appTempPath_));

    // With "library", the persistent root is Library/files and is created first. With
    // "compatibility", the persistent root is the documents folder itself, and it is not created.
    // Any other value registers no persistent file system, which again shifts the later type
    // numbers down by one.
    if (location == "library") {
        if (auto error = FileManager::createDirectory(appLibraryPath_, true))
            platform::log(platform::format("Unable to create library directory: %@", error->description));
        else
            registerFilesystem(std::make_shared<BRSLocalFilesystem>("persistent", appLibraryPath_));
    } else if (location == "compatibility") {
        registerFilesystem(std::make_shared<BRSLocalFilesystem>("persistent", rootDocsPath_));
    } else {
        platform::log(
            "File plugin configuration error: Please set iosPersistentFileLocation in config.xml to one of "
            "\"library\" (for new applications) or \"compatibility\" (for compatibility with previous versions)");
    }

    registerFilesystem(std::make_shared<BRSAssetLibraryFilesystem>(std::string(platform::kPhotoLibraryScheme)));
    registerExtraFileSystems(getExtraFileSystemsPreference(), getAvailableFileSystems());
}

// The setting is lowercased, so "Library" matches "library". When there is no controller, no
// settings or no value, the default is "compatibility".
std::string BRSFile::persistentFileLocation() const {
    if (auto controller = viewController())
        if (auto settings = controller->settings())
            if (auto value = briselSettingForKey(*settings, "iospersistentfilelocation"))
                return platform::toLower(*value);
    return "compatibility";
}

std::vector<std::string> BRSFile::getExtraFileSystemsPreference() const {
    // Only a value read from the settings is lowercased. The default list is already lowercase.
    std::string list = kDefaultExtraFileSystems;
    if (auto controller = viewController())
        if (auto settings = controller->settings())
            if (auto value = briselSettingForKey(*settings, "iosextrafilesystems")) list = platform::toLower(*value);
    std::vector<std::string> names;
    std::size_t begin = 0;
    while (true) {
        const auto comma = list.find(',', begin);
        // On the last piece, comma is npos, so comma - begin wraps around to a huge count and
        // substr takes the rest of the text. Names are not trimmed: "library, cache" gives
        // "library" and " cache", and the second is later logged as unrecognized. An empty list or
        // a trailing comma yields an empty name, which is treated the same way.
        names.push_back(list.substr(begin, comma - begin));
        if (comma == std::string::npos) break;
        begin = comma + 1;
    }
    return names;
}

// The bundle's folder is empty when there is no main bundle. folderOf skips empty folders, so
// "bundle" is then logged as unrecognized instead of being registered.
BRSFile::AvailableFileSystems BRSFile::getAvailableFileSystems() {
    const auto container = platform::AppContainer::current();
    const auto bundle = platform::Bundle::main();
    return {
        {"library", container->libraryPath()},
        {"library-nosync", container->libraryPath() + "/NoCloud"},
        {"documents", container->documentsPath()},
        {"documents-nosync", container->documentsPath() + "/NoCloud"},
        {"cache", container->cachesPath()},
        {"bundle", bundle ? bundle->path() : std::string()},
        {"root", "/"},
    };
}

void BRSFile::registerExtraFileSystems(const std::vector<std::string>& names, const AvailableFileSystems& available) {
    auto folderOf = [&](const std::string& name) -> const std::string* {
        for (const auto& [known, folder] : available)
            if (known == name && !folder.empty()) return &folder;
        return nullptr;
    };
    auto listed = [&](const char* name) { return std::find(names.begin(), names.end(), name) != names.end(); };
    // The no-backup folders are created and excluded from backup only when they are listed, and
    // before they are registered.
    for (const char* name : {"library-nosync", "documents-nosync"})
        if (listed(name))
            if (const auto* folder = folderOf(name)) makeNonSyncable(*folder);

    std::set<std::string> registered;
    for (const auto& name : names) {
        // A name listed twice is registered once, and the repeat is skipped without a log entry.
        // An unrecognized name is logged at each occurrence.
        if (registered.contains(name)) continue;
        if (const auto* folder = folderOf(name)) {
            registerFilesystem(std::make_shared<BRSLocalFilesystem>(name, *folder));
            registered.insert(name);
        } else {
            platform::log(platform::format("Unrecognized extra filesystem identifier: %@", name));
        }
    }
}

void BRSFile::makeNonSyncable(const std::string& path) {
    FileManager::createDirectory(path, true);
    FileManager::setExcludedFromBackup(path, true);
}

// --- the registry

void BRSFile::registerFilesystem(std::shared_ptr<BRSFileSystem> fileSystem) {
    if (!fileSystem) return;
    // The transformer is attached only when a command delegate exists at registration time. It
    // holds the plugin weakly and reads the delegate's transformer on every call, so once the
    // plugin, the delegate or the transformer is gone, it returns the URL unchanged.
    if (commandDelegate()) {
        std::weak_ptr<BRSFile> weakSelf = weakAs<BRSFile>();
        fileSystem->setUrlTransformer([weakSelf](const platform::Url& url) {
            auto self = weakSelf.lock();
            auto delegate = self ? self->commandDelegate() : nullptr;
            auto transformer = delegate ? delegate->urlTransformer() : nullptr;
            return transformer ? transformer(url) : url;
        });
    }
    std::shared_ptr<const FileSystems> registered;
    {
        std::lock_guard lock(fileSystemsMutex_);
        // Copy-on-write: lists handed out earlier stay as they were, and only the pointer is
        // swapped, under the lock.
        auto next = std::make_shared<FileSystems>(*fileSystems_);
        next->push_back(std::move(fileSystem));
        fileSystems_ = registered = std::move(next);
    }
    // The older web view reads the container's files itself: its loads are held to the same roots.
    std::vector<platform::RootFolder> containerRoots;
    const auto container = platform::AppContainer::current();
    // The web view's roots are rebuilt from the whole new list each time. They include only local
    // file systems whose root is not "/" and lies at or below the container's root, so "root"
    // never opens the whole disk to the web view.
    for (const auto& each : *registered)
        if (auto local = std::dynamic_pointer_cast<BRSLocalFilesystem>(each))
            if (local->fsRoot() != "/" && platform::isAtOrBelow(local->fsRoot(), container->root()))
                containerRoots.push_back(local->rootFolder());
    platform::WebFileRoots::setRoots(std::move(containerRoots));
}

// The pointer is copied under the lock; callers then iterate that snapshot without holding the
// lock.
std::shared_ptr<const BRSFile::FileSystems> BRSFile::fileSystems() const {
    std::lock_guard lock(fileSystemsMutex_);
    return fileSystems_;
}

std::shared_ptr<BRSFileSystem> BRSFile::fileSystemByName(const std::string& name) const {
    // The first registration with a given name wins, so a later file system with the same name is
    // never returned here.
    for (const auto& fileSystem : *fileSystems())
        if (fileSystem->name() == name) return fileSystem;
    return nullptr;
}

std::shared_ptr<BRSFileSystem> BRSFile::filesystemForURL(const BRSFilesystemURL& url) const {
    if (!url.fileSystemName()) return nullptr;
    return fileSystemByName(*url.fileSystemName());
}

BRSFilesystemURL BRSFile::fileSystemURLforArg(const Json& argument) const {
    // A non-text argument is parsed from the empty string. The result names no file system, which
    // makes the callers answer not found.
    if (!argument.is_string()) return BRSFilesystemURL::fileSystemURLWithString("");
    const auto& text = argument.get_ref<const std::string&>();
    if (!text.starts_with("file://")) return BRSFilesystemURL::fileSystemURLWithString(text);
    const auto url = platform::Url::parse(text);
    if (!url || url->path().empty()) return BRSFilesystemURL::fileSystemURLWithString("");
    // Links are resolved before matching, so a path that runs through a link maps to the file
    // system holding its target. A path that no file system holds yields the empty URL.
    return fileSystemURLforLocalPath(resolvingSymlinks(url->path()))
        .value_or(BRSFilesystemURL::fileSystemURLWithString(""));
}

std::optional<BRSFilesystemURL> BRSFile::fileSystemURLforLocalPath(const std::string& path) const {
    std::optional<BRSFilesystemURL> best;
    std::size_t bestLength = 0;
    // Every file system that claims the path offers a URL, and the shortest full path wins. Length
    // is measured in UTF-16 units, and a tie keeps the one registered earlier. For example,
    // "/c/Library/files/a.txt" is held by "root" as "/c/Library/files/a.txt", by "library" as
    // "/files/a.txt" and by "persistent" as "/a.txt", so "persistent" is chosen.
    for (const auto& fileSystem : *fileSystems()) {
        auto url = fileSystem->URLforFilesystemPath(path);
        if (!url || !url->fullPath()) continue;
        const std::size_t length = platform::utf16Length(*url->fullPath());
        if (!best || length < bestLength) {
            best = std::move(url);
            bestLength = length;
        }
    }
    return best;
}

std::optional<std::string> BRSFile::filesystemPathForURL(const BRSFilesystemURL& url) const {
    if (!url.fileSystemName()) return std::nullopt;
    // Every file system with the URL's name is tried in order, until one of them yields a path.
    for (const auto& fileSystem : *fileSystems())
        if (fileSystem->name() == *url.fileSystemName())
            if (auto path = fileSystem->filesystemPathForURL(url)) return path;
    return std::nullopt;
}

std::optional<Json> BRSFile::makeEntryForPath(const std::string& fullPath, const std::string& fileSystemName,
                                              bool isDirectory) const {
    auto fileSystem = fileSystemByName(fileSystemName);
    if (!fileSystem) return std::nullopt;
    return fileSystem->makeEntryForPath(fullPath, isDirectory);
}

std::optional<Json> BRSFile::makeEntryForLocalURL(const BRSFilesystemURL& url) const {
    auto fileSystem = filesystemForURL(url);
    if (!fileSystem) return std::nullopt;
    return fileSystem->makeEntryForLocalURL(url);
}

std::optional<Json> BRSFile::makeEntryForURL(const platform::Url& url) const {
    return makeEntryForLocalURL(fileSystemURLforArg(url.absoluteString()));
}

std::optional<Json> BRSFile::getDirectoryEntry(const std::string& path, bool isDirectory) const {
    auto url = fileSystemURLforLocalPath(path);
    // Nothing is returned when no registered file system holds the native path.
    if (!url || !url->fileSystemName()) return std::nullopt;
    return makeEntryForPath(*url->fullPath(), *url->fileSystemName(), isDirectory);
}

std::optional<std::string> BRSFile::getMimeTypeFromPath(const std::optional<std::string>& path) {
    return BRSLocalFilesystem::getMimeTypeFromPath(path);
}

std::optional<std::uint64_t> BRSFile::checkFreeDiskSpace(const std::string& path) {
    return FileManager::freeSpaceOfVolume(path);
}

bool BRSFile::isRootOfAnyFileSystem(const std::string& nativePath) const {
    // The literal path is compared with each root, and its resolved form with each resolved root.
    // This catches a link to a root and a folder of "root" that is another file system's root.
    // When resolution fails, only the literal comparison is made.
    const auto item = platform::resolveLinks("/", nativePath, true);
    for (const auto& registered : *fileSystems())
        if (auto local = std::dynamic_pointer_cast<BRSLocalFilesystem>(registered))
            if (local->fsRoot() == nativePath || (item && local->resolvedRoot() == *item)) return true;
    return false;
}

std::optional<std::string> BRSFile::localPathForURL(BRSFileSystem& fileSystem, const BRSFilesystemURL& url) {
    // Non-local file systems, such as the photo library, give nothing here. The root checks that
    // use this method therefore pass them through.
    if (!dynamic_cast<BRSLocalFilesystem*>(&fileSystem)) return std::nullopt;
    return fileSystem.filesystemPathForURL(url);
}
