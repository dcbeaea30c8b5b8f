/*
 * Tests for how an app container picks its root folder, makes its standard subfolders, becomes the
 * process's current container, and recognizes its own tmp folder and plain storage names. The
 * fixture writes a bundle whose Info.plist holds an identifier and makes it the main bundle,
 * because the default root and the preference file name are derived from that identifier.
 * ScopedEnv gives each case a chosen XDG_DATA_HOME or HOME and restores it afterwards. Tests that
 * change the current container rely on resetProcessState to forget it again.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/core/FileManager.h"
#include "platform/core/AppContainer.h"
#include "platform/core/Bundle.h"
#include "platform/core/Process.h"
#include "platform/core/PropertyList.h"
#include "tests/support/platform/TempFolder.h"

using namespace platform;

namespace {

// Sets an environment variable for the life of the object, then puts the old value back.
class ScopedEnv {
public:
    // The old value is copied into a string before setenv runs, because the pointer getenv returns
    // may be overwritten by a later setenv. A null value unsets the variable instead of setting
    // it.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    // A variable that had no value before is unset again, not left set to an empty string.
    ~ScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

private:
    // Only the pointer is kept, so the name must outlive the object; every caller here passes a
    // string literal.
    const char* name_;
    std::optional<std::string> old_;
};

class AppContainerTest : public ::testing::Test {
protected:
    void SetUp() override {
        FileManager::createDirectory(folder / "App.bundle");
        writePropertyList(folder / "App.bundle/Info.plist", {{"CFBundleIdentifier", "com.example.game"}});
        Bundle::setMain(folder / "App.bundle");
    }

    TempFolder folder;
};

// Checks that each of the five standard folders exists as a directory, and prints the offending
// path on failure.
void expectFolders(const AppContainer& container) {
    for (const auto& path : {container.documentsPath(), container.libraryPath(), container.cachesPath(),
                             container.preferencesPath(), container.tmpPath()}) {
        EXPECT_TRUE(FileManager::isDirectory(path)) << path;
    }
}

}  // namespace

// A trailing slash on XDG_DATA_HOME is dropped: "data/" plus "com.example.game" gives
// "data/com.example.game".
TEST_F(AppContainerTest, DefaultRootFollowsXdgDataHomeThenHome) {
    {
        ScopedEnv data("XDG_DATA_HOME", (folder / "data/").c_str());
        EXPECT_EQ(AppContainer::defaultRoot("com.example.game"), folder / "data/com.example.game");

        // With nothing set, the process's container is the default one, made on first use.
        auto current = AppContainer::current();
        EXPECT_EQ(current->root(), folder / "data/com.example.game");
        expectFolders(*current);
        // The process temporary directory follows the current container's tmp folder.
        EXPECT_EQ(temporaryDirectory(), folder / "data/com.example.game/tmp");
        EXPECT_EQ(current->preferenceFilePath(), folder / "data/com.example.game/Library/Preferences/com.example.game.plist");
    }
    // HOME stays set across the loop, so each pass varies only XDG_DATA_HOME: unset, empty and
    // relative values all fall back to HOME/.local/share/<id>.
    ScopedEnv home("HOME", folder.path().c_str());
    // The cast gives the list the element type const char*, which a bare nullptr would not have.
    for (const char* value : {static_cast<const char*>(nullptr), "", "relative/path"}) {
        ScopedEnv data("XDG_DATA_HOME", value);
        EXPECT_EQ(AppContainer::defaultRoot("id"), folder / ".local/share/id");
    }
}

TEST_F(AppContainerTest, SetCurrentCreatesTheFoldersAndResetForgetsIt) {
    // The trailing slash on the root is dropped, as root() shows.
    auto container = std::make_shared<AppContainer>(folder / "home/");
    EXPECT_EQ(container->root(), folder / "home");
    EXPECT_EQ(container->cachesPath(), folder / "home/Library/Caches");
    // setCurrent returns an optional error; an empty result means success, and the folders have
    // been created.
    ASSERT_FALSE(AppContainer::setCurrent(container));
    expectFolders(*container);
    EXPECT_EQ(AppContainer::current(), container);
    EXPECT_EQ(temporaryDirectory(), folder / "home/tmp");

    // A regular file at the root path leaves no room for the subfolders, so setCurrent reports an
    // error.
    FileManager::writeFileAtomically(folder / "blocked", "");
    EXPECT_TRUE(AppContainer::setCurrent(std::make_shared<AppContainer>(folder / "blocked")));

    ScopedEnv data("XDG_DATA_HOME", (folder / "data").c_str());
    // resetProcessState also forgets the main bundle, so it is set again before current() builds a
    // fresh default container from XDG_DATA_HOME.
    resetProcessState();
    Bundle::setMain(folder / "App.bundle");
    EXPECT_EQ(AppContainer::current()->root(), folder / "data/com.example.game");
}

TEST_F(AppContainerTest, OnlyItsOwnRealTmpFolderCountsAsItsTemporaryFolder) {
    const AppContainer container(folder / "home");
    ASSERT_FALSE(container.createFolders());
    EXPECT_TRUE(container.isOwnTemporaryFolder(container.tmpPath()));
    EXPECT_FALSE(container.isOwnTemporaryFolder(container.documentsPath()));
    // Only the exact tmpPath counts; the same folder spelled with a trailing slash is refused.
    EXPECT_FALSE(container.isOwnTemporaryFolder(folder / "home/tmp/"));

    // A tmp/ that is a symbolic link leads elsewhere.
    const AppContainer linked(folder / "linked");
    ASSERT_FALSE(FileManager::createDirectory(folder / "linked"));
    // tmp here is a symbolic link to another folder, so it is refused even though its path equals
    // tmpPath.
    ASSERT_EQ(symlink((folder / "elsewhere").c_str(), (folder / "linked/tmp").c_str()), 0);
    ASSERT_FALSE(FileManager::createDirectory(folder / "elsewhere"));
    EXPECT_FALSE(linked.isOwnTemporaryFolder(linked.tmpPath()));

    // The system /tmp is refused for a container rooted at /.
    EXPECT_FALSE(AppContainer("/").isOwnTemporaryFolder("/tmp"));
}

TEST_F(AppContainerTest, OnlyPlainNamesNameTheStorage) {
    // Letters, digits, dots, dashes and underscores pass, and "..a" passes because it is not
    // exactly a dot name; empty names, "." and "..", separators, spaces, backslashes and non-ASCII
    // bytes fail.
    for (const char* name : {"com.example.game", "A-b_c.9", "..a"}) EXPECT_TRUE(AppContainer::isPlainName(name)) << name;
    for (const char* name : {"", ".", "..", "../..", "a/b", "a b", "a\\b", "caf\xC3\xA9"}) {
        EXPECT_FALSE(AppContainer::isPlainName(name)) << name;
    }
    // The identifier "../.." is not a plain name, so the preference file is named after the
    // executable instead: game.plist.
    writePropertyList(folder / "App.bundle/Info.plist", {{"CFBundleIdentifier", "../.."}, {"CFBundleExecutable", "game"}});
    Bundle::setMain(folder / "App.bundle");
    EXPECT_EQ(AppContainer(folder / "home").preferenceFilePath(), folder / "home/Library/Preferences/game.plist");
}
