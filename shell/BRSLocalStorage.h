#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Error.h"
#include "platform/core/Json.h"
#include "platform/core/Url.h"
#include "shell/BRSBackupInfo.h"
#include "shell/BRSPlugin.h"

namespace platform {
class LegacyWebViewDelegate;
}

// Errors of copyFrom(): code 1, the source does not exist.
inline constexpr const char* kBRSLocalStorageErrorDomain = "BRSLocalStorageErrorDomain";

// Backup and restore of the web view's legacy storage (local storage and web databases): copies
// the web view's files to a backup folder of the app when the app resigns active or terminates,
// copies newer backups back when a page load starts, and offers the page "backup" and "restore".
// Its start-up fix-up repairs the storage locations on every launch.
//
// Threading: main thread only, except backup(), which also runs on the global queue when the app
// resigns active (copies in both directions are serialised by one process-wide lane), and the
// static helpers, which any thread may call.
// Lifetime: a plugin like any other (see BRSPlugin); the background backup holds it weakly and
// does nothing once it is gone.
class BRSLocalStorage : public BRSPlugin {
public:
    using BackupSet = std::vector<std::shared_ptr<BRSBackupInfo>>;

    void pluginInitialize() override;
    void onAppTerminate() override;  // as onResignActive
    void onReset() override;         // restore without a command
    const ActionTable& actionTable() const override;

    // Backs up what is newer: at once when the app exits on suspend, else in the background under a
    // background task when the device multitasks, else not at all.
    void onResignActive();

    // Page actions: one answer per copied item; the arguments are ignored.
    void backup(const BRSInvokedUrlCommand& command);
    void restore(const BRSInvokedUrlCommand& command);
    // Without a command (nullptr) backup reports nothing, while restore still logs and reports each
    // copied item to the absent callback id, which the command delegate refuses with its log line.
    void backup(const BRSInvokedUrlCommand* command);
    void restore(const BRSInvokedUrlCommand* command);

    // Whether any pair wants a backup / a restore.
    bool shouldBackup() const;
    bool shouldRestore() const;

    const BackupSet& backupInfo() const { return backupInfo_; }
    void setBackupInfo(BackupSet backupInfo) { backupInfo_ = std::move(backupInfo); }
    std::weak_ptr<platform::LegacyWebViewDelegate> webviewDelegate() const { return webviewDelegate_; }
    void setWebviewDelegate(std::weak_ptr<platform::LegacyWebViewDelegate> delegate) {
        webviewDelegate_ = std::move(delegate);
    }

    // The three pairs (local storage file, main web database, web database folder) of a target
    // folder (where the web view keeps them, below "WebKit/LocalStorage" when targetDirNests) and a
    // backup folder (below "WebKit/LocalStorage" when backupDirNests; under ".appdata.db" names when
    // rename).
    static BackupSet createBackupInfoWithTargetDir(const std::string& targetDir, const std::string& backupDir,
                                                   bool targetDirNests, bool backupDirNests, bool rename);
    // The plugin's pairs: Library/Caches backed up to Documents/Backups, which is kept out of the
    // device backup unless cloud.
    static BackupSet createBackupInfoWithCloudBackup(bool cloud);
    // Sets the item's excluded-from-backup flag; false (and the error) when that fails.
    static bool addSkipBackupAttributeToItemAtURL(const platform::Url& url, bool skip,
                                                  platform::Error* error = nullptr);
    // Copies source over destination so that the destination holds either its old or its new
    // content at every moment; on failure the old content stays. Returns whether it worked; any
    // problem (also one after a good copy) is reported through the error.
    static bool copyFrom(const std::string& source, const std::string& destination,
                         std::optional<platform::Error>* error);

    // The start-up fix-up; runs on every launch before the web view exists. (These four were known
    // with a leading "__": __fixupDatabaseLocationsWithBackupType and so on.)
    static void fixupDatabaseLocationsWithBackupType(const std::string& backupType);
    // Points web-database locations in the app's preference file that lie outside the app's
    // container back into it.
    static void verifyAndFixDatabaseLocations();
    // Returns whether it changed the dictionary. `appFolder` is the app's container.
    static bool verifyAndFixDatabaseLocationsWithAppPlistDict(platform::Json& appPlistDict,
                                                              const std::string& appFolder);
    // Moves copies left by the other backup type back into place and records the type for the web view.
    static void restoreLegacyDatabaseLocationsWithBackupType(const std::string& backupType);

private:
    struct Report {
        bool failed;
        std::string message;
    };
    // Copies each pair that needs it, one way or the other, and tells what happened to each.
    std::vector<Report> copyNewer(bool toBackup) const;
    void send(const std::vector<Report>& reports, const std::optional<std::string>& callbackId) const;

    BackupSet backupInfo_;
    std::weak_ptr<platform::LegacyWebViewDelegate> webviewDelegate_;
};
