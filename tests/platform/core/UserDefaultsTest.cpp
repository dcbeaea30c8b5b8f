/*
 * Exercises the user defaults store end to end through UserDefaults::standard(): set, remove,
 * register, typed reads and synchronize. SetUp builds a bundle whose Info.plist gives the
 * identifier, then points the app container at a temporary home folder. launch() stands in for a
 * relaunch by resetting process state and reinstalling the same bundle and container, so only what
 * was written to the preference file survives it. The tests read that property list directly, and
 * also cover values with no file form, concurrent writers, a file nested too deeply and a
 * preference path that is a FIFO.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <thread>

#include "platform/core/FileManager.h"
#include "platform/core/AppContainer.h"
#include "platform/core/Bundle.h"
#include "platform/core/Log.h"
#include "platform/core/Process.h"
#include "platform/core/PropertyList.h"
#include "platform/core/UserDefaults.h"
#include "tests/support/platform/TempFolder.h"

using namespace platform;

namespace {

class UserDefaultsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(FileManager::createDirectory(folder / "App.bundle"));
        // The identifier written here names the preference file that preferenceFile() builds.
        // These FileManager and property-list helpers report success as a false result, hence
        // ASSERT_FALSE.
        ASSERT_FALSE(writePropertyList(folder / "App.bundle/Info.plist", {{"CFBundleIdentifier", "com.example.game"}}));
        launch();
    }

    // A fresh process on the same bundle and container.
    void launch() {
        // Process state is reset before the bundle and container are set again, so registered
        // defaults and in-memory values are dropped and the store starts over from the file.
        resetProcessState();
        Bundle::setMain(folder / "App.bundle");
        ASSERT_FALSE(AppContainer::setCurrent(std::make_shared<AppContainer>(folder / "home")));
    }

    // Container home, then Library/Preferences, then the bundle identifier with a .plist suffix;
    // tests read and write this path directly to see what the store saved.
    std::string preferenceFile() const { return folder / "home/Library/Preferences/com.example.game.plist"; }

    TempFolder folder;
};

}  // namespace

TEST_F(UserDefaultsTest, ApplicationDomainPersistsAcrossLaunchesRegistrationDoesNot) {
    auto& defaults = UserDefaults::standard();
    // Registered values sit below stored ones: "Shadowed" is set afterwards and reads "stored",
    // while "UserAgent" is only registered and reads "registered" until the next launch.
    defaults.registerDefaults({{"UserAgent", "registered"}, {"Shadowed", "registered"}});
    defaults.setObject("Brisel-User-Agent", "Agent/1.0");
    defaults.setObject("Shadowed", "stored");
    defaults.setObject("Flag", true);
    defaults.setObject("Gone", 1);
    // A key set and then removed leaves no trace in the file either, as the expected file content
    // below shows.
    defaults.removeObjectForKey("Gone");
    EXPECT_EQ(defaults.objectForKey("Shadowed"), "stored");
    EXPECT_EQ(defaults.objectForKey("UserAgent"), "registered");

    // Saved at once, as a property list in the app's preference file; nothing next to the bundle.
    EXPECT_EQ(readPropertyList(preferenceFile()),
              (Json{{"Brisel-User-Agent", "Agent/1.0"}, {"Shadowed", "stored"}, {"Flag", true}}));
    // Only the Info.plist from SetUp is in the bundle folder, so the store wrote nowhere but the
    // container.
    EXPECT_EQ(FileManager::contentsOfDirectory(folder / "App.bundle"), std::vector<std::string>{"Info.plist"});

    // The reference taken before launch() is still used after it and sees the values reloaded from
    // the file.
    launch();
    EXPECT_EQ(defaults.stringForKey("Brisel-User-Agent"), "Agent/1.0");
    EXPECT_TRUE(defaults.boolForKey("Flag"));
    // Registration is not saved, so "UserAgent" is gone after the relaunch even though it was
    // never removed.
    EXPECT_FALSE(defaults.objectForKey("UserAgent"));
    EXPECT_FALSE(defaults.objectForKey("Gone"));
    EXPECT_EQ(defaults.dictionaryRepresentation(),
              (Json{{"Brisel-User-Agent", "Agent/1.0"}, {"Shadowed", "stored"}, {"Flag", true}}));
}

TEST_F(UserDefaultsTest, TypedAccessors) {
    auto& defaults = UserDefaults::standard();
    // One registered value per kind of conversion; registered values alone are enough for the
    // typed accessors.
    defaults.registerDefaults({{"s", "words"}, {"i", 12}, {"r", 1.5}, {"t", true}, {"f", false}, {"yes", "YES"},
                               {"no", "no"}, {"zero", 0}, {"list", {1}}});
    struct Case {
        const char* key;
        std::optional<std::string> text;
        bool flag;
    };
    // Numbers and booleans read as text ("12", "1.5", true as "1"); a nonzero number or "YES"
    // reads as true, while other text, zero, an array or a missing key reads as false, and an
    // array or missing key has no string form.
    const Case cases[] = {
        {"s", "words", false}, {"i", "12", true},   {"r", "1.5", true},  {"t", "1", true},         {"f", "0", false},
        {"yes", "YES", true}, {"no", "no", false}, {"zero", "0", false}, {"list", std::nullopt, false},
        {"absent", std::nullopt, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(defaults.stringForKey(c.key), c.text) << c.key;
        EXPECT_EQ(defaults.boolForKey(c.key), c.flag) << c.key;
    }
}

TEST_F(UserDefaultsTest, SynchronizeTakesInChangesWrittenToTheFileByOthers) {
    auto& defaults = UserDefaults::standard();
    defaults.setObject("Mine", "kept");
    // Another writer replaces the file behind the store's back, adding a key the store has never
    // seen.
    ASSERT_FALSE(writePropertyList(preferenceFile(), {{"Mine", "kept"}, {"WebDatabaseDirectory", "/fixed"}}));
    EXPECT_FALSE(defaults.objectForKey("WebDatabaseDirectory"));  // not read again by itself
    // synchronize() takes in the file's content: the foreign key appears and the store's own
    // "Mine" is still there.
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_EQ(defaults.objectForKey("WebDatabaseDirectory"), "/fixed");
    EXPECT_EQ(defaults.objectForKey("Mine"), "kept");
}

TEST_F(UserDefaultsTest, AValueWithNoFileFormIsRefusedAndLaterChangesStillSave) {
    auto& defaults = UserDefaults::standard();
    LogCapture log;
    // An array holding null has no property-list form, so the set is refused with exactly one log
    // line and the key stays unset.
    defaults.setObject("Bad", Json::array({1, nullptr}));
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_FALSE(defaults.objectForKey("Bad"));
    defaults.setObject("Good", "yes");
    // The refused value does not block later saves: the file holds only "Good".
    EXPECT_EQ(readPropertyList(preferenceFile()), (Json{{"Good", "yes"}}));
}

TEST_F(UserDefaultsTest, ConcurrentWritersLoseNothing) {
    auto& defaults = UserDefaults::standard();
    std::vector<std::thread> threads;
    // Four threads each set and read back ten distinct keys, so 4 × 10 = 40 keys must be in the
    // file after the relaunch.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&defaults, t] {
            for (int i = 0; i < 10; ++i) {
                std::string key = "k" + std::to_string(t) + "-" + std::to_string(i);
                defaults.setObject(key, i);
                EXPECT_EQ(defaults.objectForKey(key), i);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    launch();
    EXPECT_EQ(defaults.dictionaryRepresentation().size(), 40u);
}

TEST_F(UserDefaultsTest, ADeeplyNestedStoredFileIsSetAsideAtLaunchNotACrash) {
    std::string deep;
    // 200,000 unclosed dict levels.
    for (int i = 0; i < 200'000; ++i) deep += "<dict><key>k</key>";
    ASSERT_FALSE(FileManager::writeFileAtomically(preferenceFile(), "<plist>" + deep + "</plist>"));
    launch();
    // Capture starts after launch() and before the first access, so the one expected line comes
    // from the load that access triggers.
    LogCapture log;
    auto& defaults = UserDefaults::standard();
    EXPECT_FALSE(defaults.objectForKey("k"));
    EXPECT_EQ(log.lines(), std::vector<std::string>{"Property list nested too deeply, not read: " + preferenceFile()});
    // A new value is still saved over the set-aside file, so the relaunch reads "Fresh" back as 1.
    defaults.setObject("Fresh", 1);
    launch();
    EXPECT_EQ(UserDefaults::standard().objectForKey("Fresh"), 1);
}

TEST_F(UserDefaultsTest, APreferenceFileThatIsNoRegularFileReadsAsEmptyAndStaysUntilANewValue) {
    LogCapture log;
    // Opening a FIFO for reading normally waits for a writer, so the store has to see it is not a
    // regular file and read nothing.
    ASSERT_EQ(::mkfifo(preferenceFile().c_str(), 0600), 0);
    launch();
    auto& defaults = UserDefaults::standard();
    EXPECT_FALSE(defaults.objectForKey("volume"));  // read at once, without waiting for a writer
    EXPECT_TRUE(log.contains("Property list not read: Could not read '" + preferenceFile() + "': not a regular file"));
    // synchronize() still reports success with the unreadable file in place.
    EXPECT_TRUE(defaults.synchronize());
    // Removing a key that was never set leaves the FIFO untouched, as the attribute check
    // confirms; only a real new value replaces it with a regular property list.
    defaults.removeObjectForKey("volume");
    auto attributes = FileManager::attributesOfItem(preferenceFile());
    ASSERT_TRUE(attributes);
    EXPECT_EQ(attributes->type, FileAttributes::Type::Other) << "left as it was";
    defaults.setObject("volume", 3);
    EXPECT_EQ(readPropertyList(preferenceFile()), (Json{{"volume", 3}}));
}
