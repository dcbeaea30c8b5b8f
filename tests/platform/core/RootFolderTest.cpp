#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "platform/core/FileManager.h"
#include "platform/core/RootFolder.h"
#include "tests/support/platform/TempFolder.h"

using namespace platform;

namespace {

TEST(RootFolderTest, ALoadLeadsOutWhenItsLinksTakeItOutOfTheRootUnderEitherName) {
    TempFolder folder;
    char real[PATH_MAX];
    ASSERT_TRUE(::realpath(folder.path().c_str(), real));
    const std::string top = real;
    ASSERT_FALSE(FileManager::createDirectory(top + "/root/sub"));
    ASSERT_FALSE(FileManager::createDirectory(top + "/outside"));
    for (const auto& [target, link] : {std::pair{"root", "/alias"}, {"sub", "/root/in"}, {"../outside", "/root/up"},
                                       {"/outside", "/root/out"}, {"loop", "/root/loop"}})
        ASSERT_EQ(::symlink((target[0] == '/' ? top + target : std::string(target)).c_str(), (top + link).c_str()), 0);

    const auto root = RootFolder::at(top + "/alias/");
    EXPECT_EQ(root.path, top + "/alias");
    EXPECT_EQ(root.resolved, top + "/root");
    EXPECT_EQ(root.partBelow(top + "/alias/a/b"), "/a/b");
    EXPECT_EQ(root.partBelow(top + "/root"), "");
    EXPECT_EQ(root.partBelow(top + "/aliasx"), std::nullopt);

    const struct {
        const char* path;
        bool leadsOut;
    } cases[] = {
        {"/alias", false},
        {"/alias/file", false},           // missing items are no concern of the rule
        {"/alias/in/deeper/file", false},  // a link that stays inside
        {"/root/in", false},              // the root under its resolved name
        {"/alias/out/secret", true},      // an absolute link out
        {"/root/up/secret", true},        // a relative one, under the resolved name
        {"/alias/in/../up", true},        // ".." taken after the link before it
        {"/alias/loop/x", true},          // cannot be told
        {"/outside/secret", false},       // not below the root: not the rule's to refuse
        {"/aliasx/out", false},
    };
    for (const auto& each : cases) EXPECT_EQ(root.leadsOut(top + each.path), each.leadsOut) << each.path;
    EXPECT_EQ(RootFolder::at(top + "/root").resolveBelow("/in/x", true), top + "/root/sub/x");
}

// An item keeps the folder its resolution found: a link put in that folder's place afterwards is
// not followed, and a folder that is missing fails every call as a call on the path would.
TEST(RootFolderTest, AnItemActsInTheFolderItsResolutionFound) {
    TempFolder folder;
    const std::string top = folder.path();
    ASSERT_FALSE(FileManager::createDirectory(top + "/root/d"));
    ASSERT_FALSE(FileManager::createDirectory(top + "/outside"));
    ASSERT_FALSE(FileManager::writeFileAtomically(top + "/root/d/f", "inside"));
    ASSERT_FALSE(FileManager::writeFileAtomically(top + "/outside/f", "outside"));
    const auto root = RootFolder::at(top + "/root");

    const auto item = root.itemBelow("/d/f", true);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->path(), root.resolved + "/d/f");
    EXPECT_EQ(item->name(), "f");
    ASSERT_EQ(::rename((top + "/root/d").c_str(), (top + "/root/kept").c_str()), 0);
    ASSERT_EQ(::symlink((top + "/outside").c_str(), (top + "/root/d").c_str()), 0);
    Fd file(item->open(O_RDONLY));
    char text[16] = {};
    ASSERT_GE(file.get(), 0);
    EXPECT_EQ(::read(file.get(), text, sizeof text), 6);
    EXPECT_STREQ(text, "inside");
    EXPECT_FALSE(root.itemBelow("/d/f", true));  // resolved anew, it leads out

    const auto missing = root.itemBelow("/gone/f", true);
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->open(O_RDONLY | O_CREAT, 0600), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(missing->status());
    EXPECT_EQ(root.itemBelow("", true)->name(), ".");
}

}  // namespace
