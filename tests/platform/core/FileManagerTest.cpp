/*
 * Tests for the file manager on a real temporary folder: copying and moving that keep content,
 * times and links and refuse an existing destination, listings that do not enter links, removal
 * that deletes links but never their targets, folder creation, atomic writes, bounded reads that
 * refuse anything but regular files, the backup-exclusion flag, and UUID text. Calls report
 * failure as an optional Error carrying the domain, an errno code and a description, where an
 * empty result means success. Tree builds the shared source tree.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "platform/core/FileManager.h"
#include "tests/support/platform/TempFolder.h"

using namespace platform;
using namespace std::chrono_literals;

namespace {

// ASSERT inside a helper returns only from the helper, so the calling test carries on after a
// failed write.
void write(const std::string& path, const std::string& text) {
    ASSERT_FALSE(FileManager::writeFileAtomically(path, text)) << path;
}

// A missing item records a failure and yields a default time, so the comparison after it still
// runs.
FileTime mtime(const std::string& path) {
    auto attributes = FileManager::attributesOfItem(path);
    EXPECT_TRUE(attributes) << path;
    return attributes ? attributes->modificationDate : FileTime{};
}

void expectError(const std::optional<Error>& error, int code) {
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain, kFileManagerErrorDomain);
    EXPECT_EQ(error->code, code);
    EXPECT_FALSE(error->description.empty());
}

// src/ a.txt, sub/ b.txt, sub/deeper/ c.txt, link -> a.txt; every item with its own old time.
struct Tree {
    TempFolder folder;
    std::string src = folder / "src";
    // The nanosecond part makes the time comparisons check sub-second precision too.
    FileTime base = FileTime(std::chrono::sys_days(std::chrono::year(2020) / 1 / 2)) + 123456789ns;

    Tree() {
        FileManager::createDirectory(src + "/sub/deeper");
        write(src + "/a.txt", "a");
        write(src + "/sub/b.txt", "bb");
        write(src + "/sub/deeper/c.txt", "ccc");
        // The link target is relative, so a copied link still points at its sibling a.txt.
        symlink("a.txt", (src + "/link").c_str());
        int i = 0;
        // Each item gets its own time, base plus 1 to 6 hours; the empty name is src itself.
        for (const auto* relative : {"a.txt", "sub/b.txt", "sub/deeper/c.txt", "sub/deeper", "sub", ""}) {
            FileManager::setModificationDate(src + "/" + relative, base + std::chrono::hours(++i));
        }
    }
};

}  // namespace

TEST(FileManagerTest, CopyKeepsContentTimesAndLinksAndRefusesToOverwrite) {
    Tree tree;
    std::string copy = tree.folder / "copy";
    ASSERT_FALSE(FileManager::copyItem(tree.src, copy));

    auto sourceItems = FileManager::subpathsOfDirectory(tree.src);
    ASSERT_TRUE(sourceItems);
    EXPECT_EQ(FileManager::subpathsOfDirectory(copy), sourceItems);
    // The empty path is appended so the copied root's time is compared as well.
    sourceItems->push_back("");
    for (const auto& relative : *sourceItems) {
        EXPECT_EQ(mtime(copy + "/" + relative), mtime(tree.src + "/" + relative)) << relative;
    }
    EXPECT_EQ(FileManager::contentsOfFile(copy + "/sub/deeper/c.txt", UINT64_MAX), "ccc");
    // The link is copied as a link, not as the file it points at.
    EXPECT_EQ(FileManager::attributesOfItem(copy + "/link")->type, FileAttributes::Type::SymbolicLink);

    // The destination must not exist; a missing source is an error too; the destination stays as it was.
    write(tree.folder / "kept.txt", "kept");
    // EEXIST comes back even when both source and destination are plain files.
    expectError(FileManager::copyItem(tree.src + "/a.txt", tree.folder / "kept.txt"), EEXIST);
    expectError(FileManager::copyItem(tree.folder / "missing", tree.folder / "new"), ENOENT);
    EXPECT_EQ(FileManager::contentsOfFile(tree.folder / "kept.txt", UINT64_MAX), "kept");
    EXPECT_FALSE(FileManager::fileExists(tree.folder / "new"));

    // Move: the same rules.
    expectError(FileManager::moveItem(copy, tree.folder / "kept.txt"), EEXIST);
    ASSERT_FALSE(FileManager::moveItem(copy, tree.folder / "moved"));
    EXPECT_FALSE(FileManager::fileExists(copy));
    EXPECT_EQ(FileManager::contentsOfFile(tree.folder / "moved/sub/b.txt", UINT64_MAX), "bb");
}

TEST(FileManagerTest, FailedCopyLeavesNoHalfCopiedDestination) {
    Tree tree;
    // A FIFO cannot be copied, so the copy fails partway through and must leave nothing behind.
    ASSERT_EQ(mkfifo((tree.src + "/sub/zz-pipe").c_str(), 0600), 0);  // cannot be copied
    auto error = FileManager::copyItem(tree.src, tree.folder / "copy");
    ASSERT_TRUE(error);
    EXPECT_FALSE(FileManager::fileExists(tree.folder / "copy"));
}

TEST(FileManagerTest, ListsRelativePathsWithoutEnteringLinks) {
    Tree tree;
    // Listings are sorted; sublink points at a folder and is listed, but nothing beneath it is.
    symlink((tree.src + "/sub").c_str(), (tree.src + "/sublink").c_str());
    EXPECT_EQ(FileManager::subpathsOfDirectory(tree.src),
              (std::vector<std::string>{"a.txt", "link", "sub", "sub/b.txt", "sub/deeper", "sub/deeper/c.txt",
                                        "sublink"}));
    EXPECT_EQ(FileManager::contentsOfDirectory(tree.src),
              (std::vector<std::string>{"a.txt", "link", "sub", "sublink"}));

    // On failure the Error out-parameter receives the code.
    Error error;
    EXPECT_FALSE(FileManager::subpathsOfDirectory(tree.folder / "missing", &error));
    EXPECT_EQ(error.code, ENOENT);
    EXPECT_FALSE(FileManager::contentsOfDirectory(tree.src + "/a.txt", &error));
    EXPECT_EQ(error.code, ENOTDIR);
    EXPECT_FALSE(FileManager::attributesOfItem(tree.folder / "missing", &error));
    EXPECT_EQ(error.domain, kFileManagerErrorDomain);

    // isDirectory follows the link, while attributesOfItem describes the link itself.
    EXPECT_TRUE(FileManager::isDirectory(tree.src + "/sublink"));  // followed
    EXPECT_EQ(FileManager::attributesOfItem(tree.src + "/sublink")->type, FileAttributes::Type::SymbolicLink);
    EXPECT_EQ(FileManager::attributesOfItem(tree.src + "/sub/b.txt")->size, 2u);
}

TEST(FileManagerTest, RemoveDeletesLinksNeverTheirTargets) {
    Tree tree;
    std::string outside = tree.folder / "outside";
    FileManager::createDirectory(outside);
    write(outside + "/keep.txt", "keep");
    std::string doomed = tree.folder / "doomed";
    FileManager::createDirectory(doomed + "/inner");
    symlink(outside.c_str(), (doomed + "/inner/to-outside").c_str());
    symlink(outside.c_str(), (tree.folder / "top-link").c_str());

    // The trailing slash still names the folder, and the links inside and at the top are removed
    // without touching outside.
    ASSERT_FALSE(FileManager::removeItem(doomed + "/"));
    ASSERT_FALSE(FileManager::removeItem(tree.folder / "top-link"));
    EXPECT_FALSE(FileManager::attributesOfItem(doomed));
    EXPECT_FALSE(FileManager::attributesOfItem(tree.folder / "top-link"));
    EXPECT_EQ(FileManager::contentsOfFile(outside + "/keep.txt", UINT64_MAX), "keep");

    // Removing the same item a second time gives ENOENT.
    expectError(FileManager::removeItem(doomed), ENOENT);
    ASSERT_FALSE(FileManager::removeItem(tree.src + "/a.txt"));
    EXPECT_FALSE(FileManager::fileExists(tree.src + "/a.txt"));
}

TEST(FileManagerTest, CreatesFoldersWithParents) {
    TempFolder folder;
    ASSERT_FALSE(FileManager::createDirectory(folder / "a/b/c"));
    EXPECT_TRUE(FileManager::isDirectory(folder / "a/b/c"));
    // With parents allowed, an existing folder is fine; with the second argument false, existing
    // folders and missing parents are errors, and a file in the way is ENOTDIR either way.
    EXPECT_FALSE(FileManager::createDirectory(folder / "a/b/c"));  // existing: fine
    expectError(FileManager::createDirectory(folder / "a/b/c", false), EEXIST);
    expectError(FileManager::createDirectory(folder / "x/y", false), ENOENT);
    write(folder / "file", "");
    expectError(FileManager::createDirectory(folder / "file/sub"), ENOTDIR);
    expectError(FileManager::createDirectory(folder / "file"), ENOTDIR);
}

TEST(FileManagerTest, AtomicWriteReplacesWholeFileAndKeepsItsMode) {
    TempFolder folder;
    std::string path = folder / "data.txt";
    write(path, "first version, rather long");
    chmod(path.c_str(), 0640);
    // The second text is shorter, so any stale tail would show if the file were rewritten in
    // place; the 0640 mode survives the replacement.
    write(path, "second");
    EXPECT_EQ(FileManager::contentsOfFile(path, UINT64_MAX), "second");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(FileManager::contentsOfDirectory(folder.path()), std::vector<std::string>{"data.txt"});  // no leftovers

    // A missing parent folder gives ENOENT.
    expectError(FileManager::writeFileAtomically(folder / "missing/data.txt", "x"), ENOENT);
}

TEST(FileManagerTest, TheReaderTakesOnlyRegularFilesWithinItsLimitAndNeverWaits) {
    TempFolder folder;
    write(folder / "ten", "0123456789");
    ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
    ASSERT_EQ(symlink("/dev/zero", (folder / "zero").c_str()), 0);
    ASSERT_EQ(symlink("fifo", (folder / "to-fifo").c_str()), 0);
    // An empty contents field means the read must fail with the given code and description suffix.
    struct Case {
        std::string name;
        std::uint64_t limit;
        std::optional<std::string> contents;
        int code;
        std::string reason;
    };
    // A limit of 10 admits a 10-byte file and 9 does not, so the limit is inclusive; links count
    // as their targets, and the empty name is the folder itself.
    const Case cases[] = {
        {"ten", 10, "0123456789", 0, ""},
        {"ten", 9, std::nullopt, EFBIG, ": larger than 9 bytes"},
        {"fifo", 10, std::nullopt, EINVAL, ": not a regular file"},  // would wait for a writer
        {"to-fifo", 10, std::nullopt, EINVAL, ": not a regular file"},
        {"zero", 10, std::nullopt, EINVAL, ": not a regular file"},  // would never end
        {"missing", 10, std::nullopt, ENOENT, ": No such file or directory"},
        {"", 10, std::nullopt, EISDIR, ": Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + " " + std::to_string(c.limit));
        Error error;
        EXPECT_EQ(FileManager::contentsOfFile(folder / c.name, c.limit, &error), c.contents);
        if (c.contents) continue;
        EXPECT_EQ(error.code, c.code);
        // The description is "Could not read '<path>'" followed by the reason; system errors use
        // the system message.
        EXPECT_EQ(error.description, "Could not read '" + folder / c.name + "'" + c.reason);
    }
}

TEST(FileManagerTest, ExcludedFromBackupFlagSucceedsExactlyWhenTheItemExists) {
    TempFolder folder;
    std::string item = folder / "Backups";
    FileManager::createDirectory(item);
    // Setting the flag succeeds even where the file system keeps no user attributes.
    EXPECT_FALSE(FileManager::setExcludedFromBackup(item, true));
    // Where the file system keeps user attributes the flag reads back.
    bool stored = setxattr(item.c_str(), "user.probe", "1", 1, 0) == 0;
    EXPECT_EQ(FileManager::isExcludedFromBackup(item), stored);
    EXPECT_FALSE(FileManager::setExcludedFromBackup(item, false));
    EXPECT_FALSE(FileManager::isExcludedFromBackup(item));
    EXPECT_FALSE(FileManager::setExcludedFromBackup(item, false));  // clearing twice is fine

    expectError(FileManager::setExcludedFromBackup(folder / "missing", true), ENOENT);
}

TEST(FileManagerTest, UuidTextsAreWellFormedAndDistinct) {
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        // Each text must look like a version 4 UUID in uppercase hex: '4' at index 14, one of 8,
        // 9, A or B at index 19, and dashes at 8, 13, 18 and 23.
        std::string uuid = uuidString();
        ASSERT_EQ(uuid.size(), 36u);
        EXPECT_EQ(uuid[14], '4');
        EXPECT_NE(std::string("89AB").find(uuid[19]), std::string::npos);
        for (std::size_t k : {8u, 13u, 18u, 23u}) EXPECT_EQ(uuid[k], '-');
        EXPECT_EQ(uuid.find_first_not_of("0123456789ABCDEF-"), std::string::npos);
        seen.insert(uuid);
    }
    // All 100 texts must differ.
    EXPECT_EQ(seen.size(), 100u);
}
