/*
 * Exercises BRSLocalStorage, which keeps copies of the web view's LocalStorage and WebSQL files
 * under Documents/Backups and copies them back. The first tests call its helpers directly: the
 * newer-than rules, whole-item copying and the rewrite of database folders outside the app. The
 * rest launch an app through AppHarness with the TestEngine and drive it by resigning,
 * terminating, page starts and bridge calls from the page. They then read files, the log, the
 * background tasks and the answers the page receives. StorageApp holds one such app and its paths,
 * and settle() must run before checking anything a background copy writes.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/core/FileManager.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/PropertyList.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/Application.h"
#include "shell/BRSLocalStorage.h"
#include "shell/BRSNotifications.h"
#include "shell/internal/BRSViewController.h"
#include "tests/support/AppHarness.h"
#include "tests/support/TestEngine.h"
#include "tests/support/TestPlugins.h"
#include "tests/support/platform/TempFolder.h"

using platform::FileManager;
using platform::FileTime;
using platform::Json;
using namespace std::chrono_literals;

namespace {

// Fixed file times one hour apart; the comparisons depend only on their order.
const FileTime kOld = FileTime(std::chrono::sys_days(std::chrono::year(2022) / 5 / 6));
const FileTime kNew = kOld + 1h;

// Pins the modification time because the newer-than checks compare these times; a falsy result
// from setModificationDate means it succeeded.
void put(const std::string& path, const std::string& content, FileTime time) {
    writeFile(path, content);
    ASSERT_FALSE(FileManager::setModificationDate(path, time)) << path;
}

void putFifo(const std::string& path) {
    FileManager::createDirectory(path.substr(0, path.rfind('/')));
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;  // exists, but cannot be copied
}

// Reads the whole file with no size cap and turns an absent result into the marker <missing>, so a
// failed comparison shows it.
std::string read(const std::string& path) { return FileManager::contentsOfFile(path, UINT64_MAX).value_or("<missing>"); }

// Builds the start of the error message the plugin reports for the item named by label.
std::string backupError(const std::string& label) { return "Error in BRSLocalStorage (" + label + ") backup: "; }

// An app whose engine is the TestEngine, with the storage plugin mapped to "localstorage".
class StorageApp {
public:
    // backupType becomes the BackupWebStorage preference; these tests use local and cloud.
    explicit StorageApp(const std::string& backupType = "local") : type_(backupType) {}

    // Every preference and the plugin registration are given before launch(), so they are in place
    // while the app starts.
    StorageApp& launch() {
        app.preference("BriselWebViewEngine", "TestEngine")
            .preference("BackupWebStorage", type_)
            .feature("localstorage", "BRSLocalStorage")
            .beforeLaunch(registerTestPlugins)
            .launch();
        return *this;
    }

    // All paths lie in the app's container, which exists before launch so files can be placed
    // ahead of it.
    std::string container() const { return app.containerPath(); }
    std::string caches(const std::string& name) const { return container() + "/Library/Caches/" + name; }
    std::string backups(const std::string& name) const { return container() + "/Documents/Backups/" + name; }
    std::string webkit(const std::string& name) const { return container() + "/Library/WebKit/LocalStorage/" + name; }

    // Yields null if the view controller's engine is not a TestEngine, and page() would then fail.
    std::shared_ptr<TestEngine> engine() const {
        return std::dynamic_pointer_cast<TestEngine>(app.viewController()->webViewEngine());
    }
    BridgePage& page() const { return engine()->page(); }
    // A page load starts in the main web view.
    void pageStarts() {
        platform::NotificationCenter::defaultCenter().post(BRSPluginResetNotification, engine()->engineWebView());
    }
    // Lets the background backup finish and its task end.
    void settle() {
        // The global queue is drained first and the main loop after, so work the copy hands back
        // to the main thread also runs.
        platform::waitForGlobalQueue();
        app.runUntilIdle();
    }

    AppHarness app;

private:
    std::string type_;
};

// For one file, a missing b makes an existing a newer, a missing a is never newer and equal times
// are not newer; both comparisons must agree on plain files.
TEST(BackupInfoTest, NewerThan) {
    TempFolder folder;
    const std::string a = folder / "a", b = folder / "b";
    struct Case {
        const char* name;
        std::optional<FileTime> a, b;
        bool newer;
    } cases[] = {
        {"neither exists", std::nullopt, std::nullopt, false},
        {"only a", kOld, std::nullopt, true},
        {"only b", std::nullopt, kOld, false},
        {"a later", kNew, kOld, true},
        {"same time", kOld, kOld, false},
        {"a earlier", kOld, kNew, false},
    };
    // Both files are removed first so each case starts from exactly the existence it states.
    for (const auto& c : cases) {
        FileManager::removeItem(a);
        FileManager::removeItem(b);
        if (c.a) put(a, "a", *c.a);
        if (c.b) put(b, "b", *c.b);
        EXPECT_EQ(BRSBackupInfo::fileIsNewerThanFile(a, b), c.newer) << c.name;
        EXPECT_EQ(BRSBackupInfo::itemIsNewerThanItem(a, b), c.newer) << c.name;
    }

    // Folders are compared entry by entry, at any depth.
    const std::string x = folder / "x", y = folder / "y";
    put(x + "/sub/deep.db", "1", kOld);
    put(y + "/sub/deep.db", "1", kOld);
    // The sub folders get equal times too, so the first comparison finds no difference below x and
    // y.
    ASSERT_FALSE(FileManager::setModificationDate(x + "/sub", kOld));
    ASSERT_FALSE(FileManager::setModificationDate(y + "/sub", kOld));
    EXPECT_FALSE(BRSBackupInfo::itemIsNewerThanItem(x, y));
    ASSERT_FALSE(FileManager::setModificationDate(x + "/sub/deep.db", kNew));
    EXPECT_TRUE(BRSBackupInfo::itemIsNewerThanItem(x, y));
    EXPECT_FALSE(BRSBackupInfo::itemIsNewerThanItem(y, x));
    put(y + "/only-in-y", "1", kNew);
    // A missing source is never newer, whatever the other side holds.
    EXPECT_FALSE(BRSBackupInfo::itemIsNewerThanItem(y + "/missing", x));
    // With deep.db back at equal times, x's extra entry alone decides, even though y holds a newer
    // entry of its own.
    put(x + "/only-in-x", "1", kOld);
    ASSERT_FALSE(FileManager::setModificationDate(x + "/sub/deep.db", kOld));
    EXPECT_TRUE(BRSBackupInfo::itemIsNewerThanItem(x, y));  // an entry missing in y
}

TEST(LocalStorageCopyTest, CopiesReplaceWholeAndFailuresKeepTheOldContent) {
    TempFolder folder;
    std::optional<platform::Error> error;
    // A missing source fails with code 1 in the plugin's error domain and a message naming the
    // path.
    EXPECT_FALSE(BRSLocalStorage::copyFrom(folder / "none", folder / "dest", &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain, kBRSLocalStorageErrorDomain);
    EXPECT_EQ(error->code, 1);
    EXPECT_EQ(error->description, folder / "none" + " file does not exist.");

    // A folder replaces a folder whole, and a missing parent is made.
    put(folder / "src/new.db", "new", kNew);
    put(folder / "out/dest/stale.db", "stale", kOld);
    error.reset();
    // stale.db is gone afterwards, and the copy keeps the source's kNew time, which the later
    // newer-than checks rely on.
    EXPECT_TRUE(BRSLocalStorage::copyFrom(folder / "src", folder / "out/dest", &error));
    EXPECT_FALSE(error);
    EXPECT_EQ(FileManager::contentsOfDirectory(folder / "out/dest"), std::vector<std::string>{"new.db"});
    EXPECT_EQ(FileManager::attributesOfItem(folder / "out/dest/new.db")->modificationDate, kNew);
    // A null error pointer is accepted.
    EXPECT_TRUE(BRSLocalStorage::copyFrom(folder / "src/new.db", folder / "made/on/the/way.db", nullptr));
    EXPECT_EQ(read(folder / "made/on/the/way.db"), "new");

    // A source that cannot be copied leaves the destination as it was, and nothing behind.
    putFifo(folder / "bad/pipe");
    put(folder / "keep.db", "old content", kOld);
    error.reset();
    // The folder bad holds a named pipe, so copying it fails.
    EXPECT_FALSE(BRSLocalStorage::copyFrom(folder / "bad", folder / "keep.db", &error));
    EXPECT_TRUE(error);
    EXPECT_EQ(read(folder / "keep.db"), "old content");
    // Nothing left behind is checked as no entry whose name starts with a dot at the top of the
    // folder.
    const auto names = FileManager::contentsOfDirectory(folder.path()).value_or(std::vector<std::string>{});
    for (const auto& name : names) EXPECT_NE(name.front(), '.') << name;
}

TEST(LocalStorageFixupTest, DatabaseLocationsOutsideTheAppFolderAreReplaced) {
    TempFolder folder;
    const std::string app = folder / "app";
    struct Case {
        Json value;
        bool replaced;
    } cases[] = {
        {"/var/elsewhere/db", true},
        {app + "2/Library", true},  // a sibling whose name begins with the app folder's
        {app, false},
        {app + "/Library/WebKit", false},
        {42, false},
    };
    // The call returns whether WebDatabaseDirectory was rewritten, and rewrites it to
    // app/Library/WebKit; a path equal to or under the app folder is kept, a number is neither
    // treated as a path nor replaced, and other keys stay as they were.
    for (const auto& c : cases) {
        Json dict = {{"WebDatabaseDirectory", c.value}, {"Other", "/var/x"}};
        EXPECT_EQ(BRSLocalStorage::verifyAndFixDatabaseLocationsWithAppPlistDict(dict, app), c.replaced) << c.value;
        EXPECT_EQ(dict["WebDatabaseDirectory"], c.replaced ? Json(app + "/Library/WebKit") : c.value);
        EXPECT_EQ(dict["Other"], "/var/x");
    }
}

TEST(LocalStorageTest, PreferenceFileFixAtLaunch) {
    StorageApp storage;
    const std::string plist = storage.container() + "/Library/Preferences/org.example.test.plist";
    // The preference file gets one database folder outside the app and one inside before the app
    // launches.
    writeFile(plist, "");
    ASSERT_FALSE(platform::writePropertyList(
        plist, {{"WebDatabaseDirectory", "/var/elsewhere"},
                {"WebKitLocalStorageDatabasePathPreferenceKey", storage.container() + "/Library/WebKit"}}));
    // At launch the outside folder is rewritten to Library/Caches, not to the WebKit folder the
    // helper alone uses, and the key already inside the app is kept.
    storage.launch();
    EXPECT_TRUE(storage.app.log().contains("Fix applied for database locations?: YES"));
    const auto fixed = platform::readPropertyList(plist);
    ASSERT_TRUE(fixed);
    EXPECT_EQ((*fixed)["WebDatabaseDirectory"], storage.container() + "/Library/Caches");
    EXPECT_EQ((*fixed)["WebKitLocalStorageDatabasePathPreferenceKey"], storage.container() + "/Library/WebKit");
    // The user defaults share the file: they see the fix and keep it when they write.
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey("WebDatabaseDirectory"),
              storage.container() + "/Library/Caches");
    // With the local backup type this default reads false.
    EXPECT_FALSE(platform::UserDefaults::standard().boolForKey("WebKitStoreWebDataForBackup"));
}

TEST(LocalStorageTest, ResignActiveBacksUpWhatIsNewerInTheBackground) {
    StorageApp storage;
    storage.launch();
    // No database path points outside the app here, so no fix is logged.
    EXPECT_FALSE(storage.app.log().contains("Fix applied for database locations?: YES"));
    // Each web view item is paired with its backup: the localStorage file is newer than its
    // backup, the WebSQL main file is older, and the file__0 folder has no backup yet.
    put(storage.caches("file__0.localstorage"), "newer", kNew);
    put(storage.backups("localstorage.appdata.db"), "older", kOld);
    put(storage.caches("Databases.db"), "older", kOld);
    put(storage.backups("websqlmain.appdata.db"), "newer", kNew);
    put(storage.caches("file__0/0000000000000001.db"), "one", kOld);
    put(storage.caches("file__0/sub/2.db"), "two", kOld);

    // On a multitasking device the copy runs inside exactly one background task, which is gone
    // after settling.
    storage.app.device().resignActive();
    EXPECT_EQ(platform::Application::shared().backgroundTasks().size(), 1u);
    storage.settle();
    EXPECT_TRUE(platform::Application::shared().backgroundTasks().empty());

    EXPECT_EQ(read(storage.backups("localstorage.appdata.db")), "newer");
    EXPECT_EQ(read(storage.backups("websqlmain.appdata.db")), "newer");
    // Only newer web view files are copied; the newer WebSQL main backup is not copied back at
    // this point.
    EXPECT_EQ(read(storage.caches("Databases.db")), "older");
    EXPECT_EQ(read(storage.backups("websqldbs.appdata.db/0000000000000001.db")), "one");
    EXPECT_EQ(read(storage.backups("websqldbs.appdata.db/sub/2.db")), "two");
    EXPECT_TRUE(FileManager::isExcludedFromBackup(storage.container() + "/Documents/Backups"));
    // The background backup logs no success lines, unlike a backup the page asks for.
    for (const auto& line : storage.app.log().lines()) EXPECT_EQ(line.find("Backed up"), std::string::npos) << line;

    // The copies keep their times, so the next page start brings back only the backup that was newer.
    storage.pageStarts();
    // Of the three pairs, only the WebSQL main backup has a later time than its web view file.
    std::vector<std::string> restored;
    for (const auto& line : storage.app.log().lines())
        if (line.starts_with("Restored")) restored.push_back(line);
    EXPECT_EQ(restored, std::vector<std::string>{"Restored: websql main database"});

    // Termination backs up the same way.
    put(storage.caches("file__0.localstorage"), "newest", kNew + 1h);
    storage.app.device().terminate();
    storage.settle();
    EXPECT_EQ(read(storage.backups("localstorage.appdata.db")), "newest");
}

TEST(LocalStorageTest, ResignActiveWhenTheAppExitsOrTheDeviceCannotMultitask) {
    struct Case {
        bool exitsOnSuspend;
        bool multitasking;
        bool copied;
    } cases[] = {{true, true, true}, {true, false, true}, {false, false, false}};
    // Each case uses a fresh app, and the file is checked right after resigning with no settling,
    // so a copy must have been made synchronously; it happens only with
    // UIApplicationExitsOnSuspend, and with neither that nor multitasking nothing is copied at
    // all.
    for (const auto& c : cases) {
        StorageApp storage;
        // Set before launch as an Info value of 1 or 0.
        storage.app.info("UIApplicationExitsOnSuspend", c.exitsOnSuspend ? 1 : 0);
        storage.launch();
        storage.app.device().setMultitaskingSupported(c.multitasking);
        put(storage.caches("file__0.localstorage"), "data", kNew);
        storage.app.device().resignActive();
        // Done at once, on the main thread, without a background task.
        EXPECT_EQ(FileManager::fileExists(storage.backups("localstorage.appdata.db")), c.copied) << c.exitsOnSuspend;
        EXPECT_TRUE(platform::Application::shared().backgroundTasks().empty());
    }
}

TEST(LocalStorageTest, ExpiredBackgroundTaskIsEndedAndLogged) {
    StorageApp storage;
    storage.launch();
    put(storage.caches("file__0.localstorage"), "data", kNew);
    storage.app.device().resignActive();
    // Expiring ends the task at once; the expiry line appears once only after settling.
    storage.app.device().expireBackgroundTasks();
    EXPECT_TRUE(platform::Application::shared().backgroundTasks().empty());
    storage.settle();
    EXPECT_EQ(storage.app.log().count("Background task to backup WebSQL/LocalStorage expired."), 1u);
    EXPECT_EQ(read(storage.backups("localstorage.appdata.db")), "data");  // the copy itself is not stopped
}

TEST(LocalStorageTest, PageBackupAnswersOncePerCopiedItem) {
    StorageApp storage;
    storage.launch();
    put(storage.caches("file__0.localstorage"), "data", kNew);
    // exec returns the callback id the answers are collected under; each copied item gets one
    // answer with status 1 and its message.
    std::string id = storage.page().exec("localstorage", "backup");
    storage.app.runUntilIdle();
    EXPECT_EQ(storage.page().answers(id), (std::vector<BridgeAnswer>{{1, "Backed up: localStorage database", false}}));
    EXPECT_TRUE(storage.app.log().contains("Backed up: localStorage database"));

    id = storage.page().exec("localstorage", "backup");  // nothing is newer now
    storage.app.runUntilIdle();
    // With nothing to copy the page gets no answer at all.
    EXPECT_TRUE(storage.page().answers(id).empty());
}

TEST(LocalStorageTest, AFailedItemDoesNotStopTheNextOne) {
    StorageApp storage;
    storage.launch();
    // The localStorage item is a pipe and cannot be copied, while the WebSQL main file is newer
    // and has no backup.
    putFifo(storage.caches("file__0.localstorage"));
    put(storage.caches("Databases.db"), "db", kNew);
    const std::string id = storage.page().exec("localstorage", "backup");
    storage.app.runUntilIdle();
    const auto answers = storage.page().answers(id);
    // Answers come in item order, localStorage first: the failure has status 9 and the error
    // prefix, and the next item is still copied.
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].status, 9);
    EXPECT_TRUE(answers[0].message.get<std::string>().starts_with(backupError("localStorage database")));
    EXPECT_EQ(answers[1], (BridgeAnswer{1, "Backed up: websql main database", false}));
}

TEST(LocalStorageTest, NewerBackupsAreRestoredWhenAPageStarts) {
    StorageApp storage;
    storage.launch();
    put(storage.caches("file__0.localstorage"), "web view's", kOld);
    put(storage.backups("localstorage.appdata.db"), "backed up", kNew);
    // Counted before the page start so the check after it can show that no answer arrived.
    const auto answersBefore = storage.page().answerCount();

    // A page start copies the newer backup over the older web view file.
    storage.pageStarts();
    EXPECT_EQ(read(storage.caches("file__0.localstorage")), "backed up");
    EXPECT_TRUE(storage.app.log().contains("Restored: localStorage database"));
    // Reported to no callback: the command delegate refuses it, and nothing reaches the page.
    EXPECT_EQ(storage.app.log().count("Invalid callback id received by sendPluginResult"), 1u);
    storage.app.runUntilIdle();
    EXPECT_EQ(storage.page().answerCount(), answersBefore);

    // The page's own restore is answered.
    put(storage.backups("localstorage.appdata.db"), "again", kNew + 1h);
    const std::string id = storage.page().exec("localstorage", "restore");
    storage.app.runUntilIdle();
    EXPECT_EQ(storage.page().answers(id), (std::vector<BridgeAnswer>{{1, "Restored: localStorage database", false}}));
}

TEST(LocalStorageTest, SwitchingFromLocalToCloudMovesTheCopiesBackAtLaunch) {
    StorageApp storage("cloud");
    // Placed before launch: a localStorage backup newer than its web view file, a WebSQL main
    // backup older than its, a WebSQL folder backup that is a pipe, and a file__0 folder still in
    // Caches.
    put(storage.webkit("file__0.localstorage"), "web view's", kOld);
    put(storage.backups("localstorage.appdata.db"), "backed up", kNew);
    put(storage.webkit("Databases.db"), "web view's newer", kNew);
    put(storage.backups("websqlmain.appdata.db"), "backed up older", kOld);
    putFifo(storage.backups("websqldbs.appdata.db"));  // cannot be restored
    put(storage.caches("file__0/1.db"), "from caches", kOld);
    // With the cloud type, launch moves the backups back: a newer backup replaces the web view
    // file, an older one is only deleted, the Caches folder moves to WebKit, and a backup whose
    // restore fails stays.
    storage.launch();

    EXPECT_EQ(read(storage.webkit("file__0.localstorage")), "backed up");
    EXPECT_EQ(read(storage.webkit("Databases.db")), "web view's newer");
    EXPECT_EQ(read(storage.webkit("file__0/1.db")), "from caches");
    EXPECT_FALSE(FileManager::fileExists(storage.backups("localstorage.appdata.db")));
    EXPECT_FALSE(FileManager::fileExists(storage.backups("websqlmain.appdata.db")));
    EXPECT_FALSE(FileManager::fileExists(storage.caches("file__0")));
    EXPECT_TRUE(FileManager::attributesOfItem(storage.backups("websqldbs.appdata.db")));  // kept: its restore failed
    EXPECT_TRUE(storage.app.log().contains("Restoring old webstorage backup. From: '" +
                                           storage.backups("localstorage.appdata.db") + "' To: '" +
                                           storage.webkit("file__0.localstorage") + "'."));
    EXPECT_TRUE(storage.app.log().contains("Removing old webstorage backup: '" + storage.backups("websqlmain.appdata.db") + "'."));
    EXPECT_FALSE(storage.app.log().contains("Removing old webstorage backup: '" + storage.backups("websqldbs.appdata.db") + "'."));
    // With the cloud type this default reads true, the reverse of the local case.
    EXPECT_TRUE(platform::UserDefaults::standard().boolForKey("WebKitStoreWebDataForBackup"));
}

}  // namespace
