/*
 * Copies the web view's localStorage and WebSQL files to and from a backup folder, and at launch
 * moves copies kept in older locations into place. Each plugin holds a set of original/backup path
 * pairs, built at initialisation from the "backupwebstorage" setting. Backups run when the app
 * resigns active or terminates, on a background thread when the device multitasks. Restores run on
 * the main thread, on reset or at the page's request. Every copy in either direction, and the
 * launch-time moves, hold one process-wide mutex, and each copy replaces its destination in one
 * step.
 */
#include "shell/BRSLocalStorage.h"

#include <cerrno>
#include <mutex>

#include "platform/core/AppContainer.h"
#include "platform/core/Bundle.h"
#include "platform/core/FileManager.h"
#include "platform/core/FileManagerExtras.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/PropertyList.h"
#include "platform/core/SqliteCopy.h"
#include "platform/core/RunLoop.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/SimulatedDevice.h"
#include "shell/BRSCommandDelegate.h"
#include "shell/BRSInvokedUrlCommand.h"
#include "shell/BRSMainThread.h"
#include "shell/BRSPluginResult.h"

using platform::Error;
using platform::FileManager;
using platform::format;

namespace {

// Backups and restores never run at the same time on the same files: the background backup and
// the main thread's restore (and the launch-time moves) take turns here.
std::mutex& storageLane() {
    // A function-local static is built once on first use, thread-safely, so the background backup
    // and the main-thread callers always share the same mutex.
    static std::mutex lane;
    return lane;
}

std::string parentOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    // A path like "/db" has its slash at index 0, so its parent is "/" rather than an empty
    // string; a bare name has parent ".".
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string lastComponentOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether `path` is `folder` or lies below it, compared by whole path components.
bool isInsideFolder(const std::string& path, const std::string& folder) {
    if (path.compare(0, folder.size(), folder) != 0) return false;
    // The character after the prefix must begin a new component: with folder "/app",
    // "/app/Library" is inside while "/apple" is not. A folder ending in "/" already supplies that
    // boundary.
    return path.size() == folder.size() || path[folder.size()] == '/' || (!folder.empty() && folder.back() == '/');
}

}  // namespace

// ---- plugin

void BRSLocalStorage::pluginInitialize() {
    BRS_ASSERT_MAIN_THREAD();
    std::weak_ptr<BRSLocalStorage> weakSelf = weakAs<BRSLocalStorage>();
    platform::NotificationCenter::defaultCenter().addObserver(
        platform::UIApplicationWillResignActiveNotification, nullptr,
        [weakSelf](const platform::Notification&) {
            // The weak pointer keeps the observer from extending the plugin's life; once the
            // plugin is gone, the notification is ignored.
            if (auto self = weakSelf.lock()) self->onResignActive();
        },
        weak_from_this());

    bool cloud = false;
    if (auto delegate = commandDelegate())
        if (auto settings = delegate->settings()) {
            const auto it = settings->find("backupwebstorage");
            // Only the exact value "cloud" turns cloud backup on; a missing delegate, settings or
            // key all give local-only backups.
            cloud = it != settings->end() && it->second == "cloud";
        }
    backupInfo_ = createBackupInfoWithCloudBackup(cloud);
}

const BRSPlugin::ActionTable& BRSLocalStorage::actionTable() const {
    using PageAction = void (BRSLocalStorage::*)(const BRSInvokedUrlCommand&);
    // backup and restore are overloaded for pointer and reference, and the cast picks the
    // reference forms that take a page command.
    static const ActionTable table{
        action<BRSLocalStorage>("backup", static_cast<PageAction>(&BRSLocalStorage::backup)),
        action<BRSLocalStorage>("restore", static_cast<PageAction>(&BRSLocalStorage::restore)),
    };
    return table;
}

void BRSLocalStorage::onAppTerminate() { onResignActive(); }

// Restores with no command, so the reports are still logged and sent, but with no callback id.
void BRSLocalStorage::onReset() { restore(nullptr); }

void BRSLocalStorage::onResignActive() {
    BRS_ASSERT_MAIN_THREAD();
    const auto exitsOnSuspend = platform::Bundle::main()->objectForInfoDictionaryKey("UIApplicationExitsOnSuspend");
    // The Info.plist value counts when it is boolean true or a non-zero number; a missing or
    // non-numeric value means the app keeps running in the background.
    const bool exits = exitsOnSuspend && platform::isNumber(*exitsOnSuspend) &&
                       (exitsOnSuspend->is_boolean() ? exitsOnSuspend->get<bool>() : exitsOnSuspend->get<double>() != 0);
    if (exits) {
        // An app that exits on suspend gets no background time, so the backup runs synchronously
        // here on the main thread.
        backup(nullptr);
        return;
    }
    if (!platform::SimulatedDevice::shared().isMultitaskingSupported()) return;

    // The handle is shared by the expiration handler and the background block; the application is
    // main-thread only, so the block ends the task from there.
    auto task = std::make_shared<platform::BackgroundTaskIdentifier>(platform::kInvalidBackgroundTask);
    auto endTask = [task] {
        platform::Application::shared().endBackgroundTask(*task);
        *task = platform::kInvalidBackgroundTask;
    };
    *task = platform::Application::shared().beginBackgroundTask([endTask] {
        endTask();
        platform::log("Background task to backup WebSQL/LocalStorage expired.");
    });
    auto delegate = commandDelegate();
    // Without a delegate there is no background runner, so the task is ended at once rather than
    // left to expire.
    if (!delegate) {
        endTask();
        return;
    }
    std::weak_ptr<BRSLocalStorage> weakSelf = weakAs<BRSLocalStorage>();
    delegate->runInBackground([weakSelf, endTask] {
        if (auto self = weakSelf.lock()) self->backup(nullptr);
        platform::dispatchMainAsync(endTask);
    });
}

void BRSLocalStorage::backup(const BRSInvokedUrlCommand& command) { backup(&command); }

void BRSLocalStorage::restore(const BRSInvokedUrlCommand& command) { restore(&command); }

void BRSLocalStorage::backup(const BRSInvokedUrlCommand* command) {
    const auto reports = copyNewer(true);
    // A backup the app starts itself (command is null) neither logs nor sends its reports; only a
    // page request with a callback id gets them.
    if (command && command->callbackId()) send(reports, command->callbackId());
}

void BRSLocalStorage::restore(const BRSInvokedUrlCommand* command) {
    BRS_ASSERT_MAIN_THREAD();
    send(copyNewer(false), command ? command->callbackId() : std::nullopt);
}

std::vector<BRSLocalStorage::Report> BRSLocalStorage::copyNewer(bool toBackup) const {
    std::vector<Report> reports;
    // The lane is held for the whole set of pairs and released on return, before send runs.
    std::lock_guard lane(storageLane());
    for (const auto& info : backupInfo_) {
        // Each pair decides for itself whether a copy is due; a pair that is skipped produces no
        // report.
        if (!(toBackup ? info->shouldBackup() : info->shouldRestore())) continue;
        std::optional<Error> error;
        if (toBackup)
            copyFrom(info->original(), info->backup(), &error);
        else
            copyFrom(info->backup(), info->original(), &error);
        if (error)
            reports.push_back({true, toBackup ? format("Error in BRSLocalStorage (%@) backup: %@", info->label(), error->description)
                                              : format("Error in BRSLocalStorage (%@) restore: %@", info->label(), error->description)});
        else
            reports.push_back({false, toBackup ? format("Backed up: %@", info->label()) : format("Restored: %@", info->label())});
    }
    return reports;
}

// Outside the storage lane: an answer may be evaluated at once and the page may call back in.
void BRSLocalStorage::send(const std::vector<Report>& reports, const std::optional<std::string>& callbackId) const {
    auto delegate = commandDelegate();
    for (const auto& report : reports) {
        platform::log(report.message);
        if (!delegate) continue;
        const auto result = BRSPluginResult::resultWithStatusMessageAsString(
            report.failed ? BRSCommandStatusError : BRSCommandStatusOK, report.message);
        // Sends one plugin result per report under the same callback id, so a request that copies
        // three pairs may get three answers.
        delegate->sendPluginResult(*result, callbackId);
    }
}

bool BRSLocalStorage::shouldBackup() const {
    for (const auto& info : backupInfo_)
        if (info->shouldBackup()) return true;
    return false;
}

bool BRSLocalStorage::shouldRestore() const {
    for (const auto& info : backupInfo_)
        if (info->shouldRestore()) return true;
    return false;
}

// ---- class operations

BRSLocalStorage::BackupSet BRSLocalStorage::createBackupInfoWithTargetDir(const std::string& targetDir,
                                                                          const std::string& backupDir,
                                                                          bool targetDirNests, bool backupDirNests,
                                                                          bool rename) {
    struct Entry {
        const char* label;
        const char* webViewName;
        const char* backupName;
    };
    static constexpr Entry kEntries[] = {
        {"localStorage database", "file__0.localstorage", "localstorage.appdata.db"},
        {"websql main database", "Databases.db", "websqlmain.appdata.db"},
        {"websql databases", "file__0", "websqldbs.appdata.db"},
    };
    // For example, targetDir "/L" with targetDirNests gives originals such as
    // "/L/WebKit/LocalStorage/Databases.db". With rename, the backup is "<backup
    // folder>/websqlmain.appdata.db"; without rename it keeps the name "Databases.db".
    const std::string nest = "/WebKit/LocalStorage";
    const std::string originalFolder = targetDir + (targetDirNests ? nest : "");
    const std::string backupFolder = backupDir + (backupDirNests ? nest : "");
    BackupSet set;
    for (const auto& entry : kEntries)
        set.push_back(std::make_shared<BRSBackupInfo>(originalFolder + "/" + entry.webViewName,
                                                      backupFolder + "/" + (rename ? entry.backupName : entry.webViewName),
                                                      entry.label));
    return set;
}

BRSLocalStorage::BackupSet BRSLocalStorage::createBackupInfoWithCloudBackup(bool cloud) {
    const auto container = platform::AppContainer::current();
    const std::string target = container->cachesPath();
    const std::string backupFolder = container->documentsPath() + "/Backups";
    // The folder is created before the attribute is set, so the exclusion has an item to apply to.
    // A failed exclusion is only logged.
    FileManager::createDirectory(backupFolder, true);
    Error error;
    if (!addSkipBackupAttributeToItemAtURL(platform::Url::fileUrl(backupFolder), !cloud, &error))
        platform::log(format("Error excluding %@ from backup %@", lastComponentOf(backupFolder), error.description));
    // Originals are the web view's files directly in the caches folder, and backups use the
    // renamed ".appdata.db" names in Documents/Backups.
    return createBackupInfoWithTargetDir(target, backupFolder, false, false, true);
}

bool BRSLocalStorage::addSkipBackupAttributeToItemAtURL(const platform::Url& url, bool skip, Error* error) {
    // Only a file URL gives a path the file manager can mark; any other URL gives an EINVAL error
    // in the file-manager domain.
    auto failure = url.isFileUrl() ? FileManager::setExcludedFromBackup(url.path(), skip)
                                   : std::optional<Error>(Error{platform::kFileManagerErrorDomain, EINVAL,
                                                                "Not a file URL: " + url.absoluteString()});
    if (failure && error) *error = *failure;
    return !failure;
}

bool BRSLocalStorage::copyFrom(const std::string& source, const std::string& destination,
                               std::optional<Error>* error) {
    auto report = [&](Error e) {
        if (error) *error = std::move(e);
    };
    // A missing source is reported as code 1 in this plugin's domain.
    if (!FileManager::fileExists(source)) {
        report(Error{kBRSLocalStorageErrorDomain, 1, format("%@ file does not exist.", source)});
        return false;
    }
    const std::string folder = parentOf(destination);
    // Intermediate folders are created too, so the first copy into a new backup folder works.
    if (auto e = FileManager::createDirectory(folder, true)) {
        report(*e);
        return false;
    }
    // The new content is made next to the destination and put in its place in one step, so the
    // destination never holds a half-made copy and keeps its old content when anything fails.
    const std::string staging = folder + "/." + lastComponentOf(destination) + "." + platform::uuidString() + ".tmp";
    // A database the web view may be writing is read as one consistent state, what its
    // write-ahead log holds included; a plain copy of its files could be torn.
    const bool database = platform::isSqliteDatabase(source);
    // SQLite sources are copied through the database and other sources as items; either way, only
    // the staging path is written.
    if (auto e = database ? platform::copySqliteDatabase(source, staging) : FileManager::copyItem(source, staging)) {
        report(*e);
        return false;
    }
    bool oldContentLeft = false;
    // On failure the staging copy is removed, so no temporary file is left beside the destination.
    if (auto e = platform::replaceItemAtomically(destination, staging, &oldContentLeft)) {
        report(*e);
        FileManager::removeItem(staging);
        return false;
    }
    // When the replace reports old content left over, the staging path is removed. A failure to
    // remove it is reported, yet the copy still returns true.
    if (oldContentLeft)
        if (auto e = FileManager::removeItem(staging)) report(*e);
    // The old content's log would be applied to the new content: it goes with the old content.
    if (database)
        for (const char* suffix : platform::kSqliteCompanionSuffixes) FileManager::removeItem(destination + suffix);
    return true;
}

// ---- start-up fix-up

void BRSLocalStorage::fixupDatabaseLocationsWithBackupType(const std::string& backupType) {
    // Preference paths are corrected first, then the copies kept in older locations are moved into
    // place.
    verifyAndFixDatabaseLocations();
    restoreLegacyDatabaseLocationsWithBackupType(backupType);
}

void BRSLocalStorage::verifyAndFixDatabaseLocations() {
    // The app's folder is its container; its own preference file lies there.
    const auto container = platform::AppContainer::current();
    const std::string preferenceFile = container->preferenceFilePath();
    auto dictionary = platform::readPropertyList(preferenceFile);
    // An unreadable or non-dictionary preference file leaves everything untouched.
    if (!dictionary || !dictionary->is_object()) return;
    // The file is written back only when at least one path was changed.
    if (!verifyAndFixDatabaseLocationsWithAppPlistDict(*dictionary, container->root())) return;
    const bool written = !platform::writePropertyList(preferenceFile, *dictionary);
    platform::UserDefaults::standard().synchronize();
    platform::log(format("Fix applied for database locations?: %@", written ? "YES" : "NO"));
}

bool BRSLocalStorage::verifyAndFixDatabaseLocationsWithAppPlistDict(platform::Json& appPlistDict,
                                                                   const std::string& appFolder) {
    if (!appPlistDict.is_object()) return false;
    bool changed = false;
    for (const char* key : {"WebKitLocalStorageDatabasePathPreferenceKey", "WebDatabaseDirectory"}) {
        const auto it = appPlistDict.find(key);
        // Missing or non-text entries are left alone, as are paths already inside the app folder.
        if (it == appPlistDict.end() || !it->is_string()) continue;
        if (isInsideFolder(it->get<std::string>(), appFolder)) continue;
        const std::string caches = appFolder + "/Library/Caches";
        *it = FileManager::fileExists(caches) ? caches : appFolder + "/Library/WebKit";
        changed = true;
    }
    return changed;
}

void BRSLocalStorage::restoreLegacyDatabaseLocationsWithBackupType(const std::string& backupType) {
    const auto container = platform::AppContainer::current();
    const std::string library = container->libraryPath();
    const bool cloud = backupType == "cloud";
    BackupSet pairs;
    if (cloud) {
        // Cloud mode checks two backup locations, renamed copies in Documents/Backups and
        // same-named copies in Library/Caches, and both restore into Library/WebKit/LocalStorage.
        pairs = createBackupInfoWithTargetDir(library, container->documentsPath() + "/Backups", true, false, true);
        auto caches = createBackupInfoWithTargetDir(library, library + "/Caches", true, false, false);
        pairs.insert(pairs.end(), caches.begin(), caches.end());
    } else {
        // In local mode, same-named copies in Library/WebKit/LocalStorage restore into
        // Library/Caches.
        pairs = createBackupInfoWithTargetDir(library + "/Caches", library, false, true, false);
    }

    {
        std::lock_guard lane(storageLane());
        for (const auto& info : pairs) {
            // Pairs without a backup file are skipped; a backup that needs no restore is still
            // removed below.
            if (!FileManager::fileExists(info->backup())) continue;
            bool restored = true;
            if (info->shouldRestore()) {
                platform::log(format("Restoring old webstorage backup. From: '%@' To: '%@'.", info->backup(),
                                     info->original()));
                restored = copyFrom(info->backup(), info->original(), nullptr);
            }
            // A copy that could not be put back is the only one left: keep it.
            if (!restored) continue;
            platform::log(format("Removing old webstorage backup: '%@'.", info->backup()));
            FileManager::removeItem(info->backup());
        }
    }
    // Records the mode as a boolean, true only for "cloud".
    platform::UserDefaults::standard().setObject("WebKitStoreWebDataForBackup", cloud);
}
