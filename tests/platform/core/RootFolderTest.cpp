#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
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

}  // namespace
