/*
 * Exercises the local file system that maps a name such as persistent onto a folder: path
 * normalisation, the translation between full paths, native paths and brsfile URLs, MIME types,
 * entry records, and each file operation with its status and error number. The fixture builds a
 * fresh temporary root holding saves/slot1.json and the 7-byte abcdefg.txt, and wraps the
 * operations so each gives an Answer; io(n) is status 6 with error n. The wrappers read their
 * captured result as soon as the call returns, so they rely on the callback having run by then.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <limits>
#include <sys/resource.h>
#include <sys/wait.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "Plugins/brisel-plugin-file/BRSLocalFilesystem.h"
#include "platform/core/Log.h"
#include "tests/Plugins/brisel-plugin-file/FileTestSupport.h"

using namespace filetest;
using platform::FileManager;
using platform::Json;

namespace {

// "persistent" over a fresh folder holding a save folder and a file.
class LocalFilesystemTest : public ::testing::Test {
protected:
    // createDirectory gives a false value on success, so ASSERT_FALSE stops the test when the
    // folder could not be made.
    void SetUp() override {
        ASSERT_FALSE(FileManager::createDirectory(root / "saves"));
        put(root / "saves/slot1.json", "{\"level\":3}");
        put(root / "abcdefg.txt", "abcdefg");
    }
    // The rename hook is set on the class rather than on an instance, so it is cleared here to
    // keep a failing rename out of later tests.
    void TearDown() override { BRSLocalFilesystem::setRenameFunctionForTesting(nullptr); }

    // The full path must begin with a slash, or be empty for the root.
    static BRSFilesystemURL at(const std::string& fullPath) { return url("brsfile://localhost/persistent" + fullPath); }

    Answer getFile(const std::string& folder, const Json& path, const Json& options = nullptr) {
        return answerOf(fs->getFileForURL(at(folder), path, options));
    }
    // Starts a copy (copy true) or a move into folderUrl under name and returns what the
    // completion reported; -1 with null stays only if the completion never ran.
    Answer copyOrMove(BRSFileSystem& destination, const std::string& folderUrl, const std::string& name,
                      const std::shared_ptr<BRSFileSystem>& sourceFs, const std::string& sourceUrl, bool copy) {
        Answer answer{-1, nullptr};
        destination.copyFileToURL(url(folderUrl), name, sourceFs, url(sourceUrl), copy,
                                  [&](BRSPluginResult::Ptr result) { answer = answerOf(result); });
        return answer;
    }
    Answer move(const std::string& folder, const std::string& name, const std::string& source) {
        return copyOrMove(*fs, "brsfile://localhost/persistent" + folder, name, fs,
                          "brsfile://localhost/persistent" + source, false);
    }
    Answer copy(const std::string& folder, const std::string& name, const std::string& source) {
        return copyOrMove(*fs, "brsfile://localhost/persistent" + folder, name, fs,
                          "brsfile://localhost/persistent" + source, true);
    }
    // Collects what the read callback passes: data stays nullopt when none is given, and error
    // stays -1 if the callback is never called.
    struct Read {
        std::optional<std::string> data;
        std::optional<std::string> mimeType;
        int error = -1;
    };
    Read read(const std::string& fullPath, std::int64_t start, std::int64_t end) {
        Read result;
        fs->readFileAtURL(at(fullPath), start, end,
                          [&](std::optional<platform::Bytes> data, std::optional<std::string> mime, std::int32_t error) {
                              if (data) result.data = std::string(data->begin(), data->end());
                              result.mimeType = std::move(mime);
                              result.error = error;
                          });
        return result;
    }

    TempFolder root;
    // Members start in declaration order, so root already exists when the file system is built
    // over its path, before SetUp runs.
    std::shared_ptr<BRSLocalFilesystem> fs = std::make_shared<BRSLocalFilesystem>("persistent", root.path());
    // Captures log lines so a test can count what an operation wrote to the log.
    platform::LogCapture log;
};

// Normalisation drops empty segments and resolves .. without ever climbing above the start, so
// /a/b/../../../../etc ends at /etc. A single . segment is left in place, a trailing slash is
// dropped, and a leading slash is kept only when given.
TEST(LocalFilesystemNamesTest, NormalisationKeepsEveryPathBelowItsStart) {
    const std::pair<const char*, const char*> cases[] = {
        {"/a/../../b", "/b"}, {"a/b/../../c", "c"}, {"/../x", "/x"},   {"a/../../c", "c"},
        {"/a/./b", "/a/./b"}, {"//a///b/", "/a/b"}, {"/..", "/"},      {"", ""},
        {"..", ""},          {"/a/b/..", "/a"},    {"/a/../..", "/"}, {"/a/b/../../../../etc", "/etc"},
    };
    for (const auto& [path, normal] : cases) EXPECT_EQ(BRSLocalFilesystem::normalizePath(path), normal) << path;
}

// The root's trailing slash is dropped. Full paths map below the root by the same climbing rules,
// with any query cut off, and a path holding a NUL byte maps to nothing.
TEST(LocalFilesystemNamesTest, NativeAndFullPathsBothWays) {
    const BRSLocalFilesystem fs("persistent", "/data/Library/");
    EXPECT_EQ(fs.fsRoot(), "/data/Library");
    const std::pair<const char*, const char*> toNative[] = {
        {"", "/data/Library"},          {"/", "/data/Library"},       {"/x", "/data/Library/x"},
        {"/a/b/", "/data/Library/a/b"}, {"/a?x=1", "/data/Library/a"}, {"/..", "/data/Library"},
        {"/.", "/data/Library"},        {"/a/./..", "/data/Library"}, {"/../../etc/passwd", "/data/Library/etc/passwd"},
    };
    for (const auto& [fullPath, native] : toNative) EXPECT_EQ(fs.filesystemPathForFullPath(fullPath), native) << fullPath;
    EXPECT_EQ(fs.filesystemPathForFullPath(std::string("/a\0b", 4)), std::nullopt);

    // The reverse mapping accepts only the root itself or a path below it at a slash, so
    // /data/Library2/x and /data/Librar are refused.
    const std::pair<const char*, std::optional<std::string>> toFull[] = {
        {"/data/Library", ""},   {"/data/Library/x", "/x"}, {"/data/Library2/x", std::nullopt},
        {"/data/Librar", std::nullopt}, {"/etc/hosts", std::nullopt},
    };
    for (const auto& [native, fullPath] : toFull) EXPECT_EQ(fs.fullPathForFileSystemPath(native), fullPath) << native;

    // With / as the root, full paths come back without a leading slash, and URLforFullPath still
    // builds the URL from such a path.
    const BRSLocalFilesystem everything("root", "/");
    EXPECT_EQ(everything.fullPathForFileSystemPath("/etc/hosts"), "etc/hosts");
    EXPECT_EQ(everything.fullPathForFileSystemPath("/"), "");
    EXPECT_EQ(everything.filesystemPathForFullPath("/etc/hosts"), "/etc/hosts");
    EXPECT_EQ(everything.filesystemPathForFullPath(""), "/");
    EXPECT_EQ(everything.URLforFullPath("etc/hosts")->url()->absoluteString(), "brsfile://localhost/root/etc/hosts");
}

TEST(LocalFilesystemNamesTest, UrlsOfFullPathsAreEscapedAndReadBack) {
    const BRSLocalFilesystem fs("persistent", "/r");
    const std::pair<const char*, const char*> cases[] = {
        {"/a b.txt", "brsfile://localhost/persistent/a%20b.txt"},
        {"", "brsfile://localhost/persistent/"},
        {"/caf\xC3\xA9#1%", "brsfile://localhost/persistent/caf%C3%A9%231%25"},
        {"/a%41.txt", "brsfile://localhost/persistent/a%2541.txt"},
    };
    // Each full path is percent-encoded into the URL, a literal % included, so /a%41.txt becomes
    // a%2541.txt and decodes back to the original. An empty path gives the root URL with its
    // trailing slash.
    for (const auto& [fullPath, text] : cases) {
        const auto made = fs.URLforFullPath(std::string(fullPath));
        ASSERT_TRUE(made && made->url()) << fullPath;
        EXPECT_EQ(made->url()->absoluteString(), text);
        EXPECT_EQ(made->fullPath(), fullPath);  // read back exactly, decoded once
    }
    EXPECT_EQ(fs.URLforFullPath(std::nullopt), std::nullopt);
}

TEST(LocalFilesystemNamesTest, MimeTypesByExtensionWithTheirFallbacks) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"/a/b.png", "image/png"},  {"/index.HTML", "text/html"}, {"/x.m4a", "audio/mp4"},
        {"/x.wave", "audio/wav"},   {"/x.scss", "text/css"},      {"/x.WAVE", std::nullopt},
        {"/x.unknown", std::nullopt}, {"/noextension", std::nullopt}, {"/game.wasm", "application/wasm"},
    };
    for (const auto& [path, mime] : cases) EXPECT_EQ(BRSLocalFilesystem::getMimeTypeFromPath(std::string(path)), mime) << path;
    EXPECT_EQ(BRSLocalFilesystem::getMimeTypeFromPath(std::nullopt), std::nullopt);
}

TEST_F(LocalFilesystemTest, EntryRecordsOfFilesFoldersAndRoots) {
    struct Case {
        const char* fullPath;
        bool isDirectory;
        const char* recordPath;
        const char* name;
    } cases[] = {
        {"/", true, "/", "/"},         {"", true, "/", ""},         {"/saves", true, "/saves/", "saves"},
        {"/a/b/", true, "/a/b/", "b"}, {"/a/b", false, "/a/b", "b"}, {"/a?x=1", false, "/a?x=1", "a"},
    };
    // Folder records get a trailing slash on fullPath, and both root spellings are recorded as /.
    // The name is the last segment, without any query, which fullPath keeps. The root given as /
    // is named /, while the empty spelling gives an empty name.
    for (const auto& c : cases) {
        const Json entry = fs->makeEntryForPath(c.fullPath, c.isDirectory);
        EXPECT_EQ(entry["fullPath"], c.recordPath) << c.fullPath;
        EXPECT_EQ(entry["name"], c.name) << c.fullPath;
        EXPECT_EQ(entry["isDirectory"], c.isDirectory);
        EXPECT_EQ(entry["isFile"], !c.isDirectory);
        EXPECT_EQ(entry["filesystemName"], "persistent");
    }
    // nativeURL is the file URL of the native path, with a trailing slash for folders.
    EXPECT_EQ(fs->makeEntryForPath("/saves", true)["nativeURL"], "file://" + root.path() + "/saves/");
    EXPECT_EQ(fs->makeEntryForPath("/abcdefg.txt", false)["nativeURL"], "file://" + root.path() + "/abcdefg.txt");

    // Once a transformer is set, every nativeURL is passed through it.
    fs->setUrlTransformer([](const platform::Url&) { return *platform::Url::parse("app://changed"); });
    EXPECT_EQ(fs->makeEntryForPath("/x", false)["nativeURL"], "app://changed");
    // A missing path answers io(1); an existing one answers status 1 with its record.
    EXPECT_EQ(answerOf(fs->entryForLocalURI(at("/missing"))), io(1));
    const Answer found = answerOf(fs->entryForLocalURI(at("/saves")));
    EXPECT_EQ(found.status, 1);
    EXPECT_EQ(found.message["isDirectory"], true);
    EXPECT_EQ(found.message["fullPath"], "/saves/");
}

// Creating answers status 1 with the new file's record and leaves the file on disk.
TEST_F(LocalFilesystemTest, GetFileFindsAndCreatesBelowTheFolderOnly) {
    const Json create = {{"create", true}};
    const Answer made = getFile("", "a b.txt", create);
    EXPECT_EQ(made.status, 1);
    EXPECT_EQ(made.message["fullPath"], "/a b.txt");
    EXPECT_EQ(made.message["name"], "a b.txt");
    EXPECT_EQ(made.message["isFile"], true);
    EXPECT_TRUE(FileManager::fileExists(root / "a b.txt"));

    // Climbing is resolved inside the root, and a leading "/" stays below the folder.
    EXPECT_EQ(getFile("/saves", "x/../slot1.json").message["fullPath"], "/saves/slot1.json");
    // A climb past the root is cut at the root, so the file is made at /escape.txt and not
    // outside.
    EXPECT_EQ(getFile("", "../../escape.txt", create).message["fullPath"], "/escape.txt");
    EXPECT_TRUE(FileManager::fileExists(root / "escape.txt"));
    EXPECT_EQ(getFile("/saves", "/slot1.json").message["fullPath"], "/saves/slot1.json");

    // The cases cover these answers: a name holding : or NUL, or a path that is not a string,
    // answers 5. The string "true" does not count as create, so a missing file then answers 1.
    // Asking for a file where a folder is, or a folder where a file is, answers 11. Exclusive
    // create of an existing file answers 12. Creating below a missing folder answers 3 and makes
    // no folder.
    struct Case {
        const char* folder;
        Json path;
        Json options;
        Answer answer;
    } failures[] = {
        {"", "a:b", create, io(5)},
        {"", std::string("a\0b", 3), create, io(5)},
        {"", 7, create, io(5)},
        {"", "missing.txt", {{"create", "true"}}, io(1)},  // only numbers count
        {"", "missing.txt", nullptr, io(1)},
        {"", "saves", nullptr, io(11)},
        {"", "abcdefg.txt", {{"getDir", 1}}, io(11)},
        {"", "abcdefg.txt", {{"create", 1}, {"exclusive", true}}, io(12)},
        {"", "new/sub", create, io(3)},
    };
    for (const auto& c : failures) EXPECT_EQ(getFile(c.folder, c.path, c.options), c.answer) << c.path.dump();
    EXPECT_FALSE(FileManager::fileExists(root / "new"));

    // Create without exclusive answers the kind asked for, even where the other kind is.
    EXPECT_EQ(getFile("", "saves", create).message["isFile"], true);
    // With getDir the record path ends in a slash and a real folder is made on disk.
    const Answer folder = getFile("", "made", {{"create", 1}, {"getDir", 1}});
    EXPECT_EQ(folder.message["fullPath"], "/made/");
    EXPECT_TRUE(FileManager::isDirectory(root / "made"));
}

// Each spelling that normalises to the root, by ., .., an encoded .., or an empty segment, is
// refused with io(6) by both removals, and nothing under the root is touched.
TEST_F(LocalFilesystemTest, RootsCannotBeRemovedUnderAnyName) {
    for (const char* text : {"brsfile://localhost/persistent/saves/..", "brsfile://localhost/persistent/.",
                             "brsfile://localhost/persistent/%2E%2E", "brsfile://localhost/persistent/saves/%2e%2e/",
                             "brsfile://localhost/persistent//"}) {
        EXPECT_EQ(answerOf(fs->recursiveRemoveFileAtURL(url(text))), io(6)) << text;
        EXPECT_EQ(answerOf(fs->removeFileAtURL(url(text))), io(6)) << text;
    }
    EXPECT_EQ(contentOf(root / "saves/slot1.json"), "{\"level\":3}");
    EXPECT_TRUE(FileManager::fileExists(root / "abcdefg.txt"));
}

TEST_F(LocalFilesystemTest, RemovalOfFilesAndFolders) {
    ASSERT_FALSE(FileManager::createDirectory(root / "hidden"));
    put(root / "hidden/.keep", "");
    // A folder that holds anything, even a hidden file, is refused by the plain removal with
    // io(9).
    EXPECT_EQ(answerOf(fs->removeFileAtURL(at("/hidden"))), io(9));
    EXPECT_EQ(answerOf(fs->removeFileAtURL(at("/missing"))), io(1));
    EXPECT_EQ(answerOf(fs->recursiveRemoveFileAtURL(at("/missing"))), io(1));
    // The three failures together log exactly one line, and it names the native path of /missing.
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.lines()[0].starts_with("error removing filesystem entry at " + root.path() + "/missing: "));

    // Success answers status 1 with a null message. The plain removal takes a file or an empty
    // folder; the recursive one also takes a folder with contents.
    EXPECT_EQ(answerOf(fs->removeFileAtURL(at("/abcdefg.txt"))), (Answer{1, nullptr}));
    EXPECT_EQ(answerOf(fs->recursiveRemoveFileAtURL(at("/hidden"))), (Answer{1, nullptr}));
    ASSERT_FALSE(FileManager::createDirectory(root / "empty"));
    EXPECT_EQ(answerOf(fs->removeFileAtURL(at("/empty"))), (Answer{1, nullptr}));
    EXPECT_FALSE(FileManager::fileExists(root / "abcdefg.txt") || FileManager::fileExists(root / "hidden") ||
                 FileManager::fileExists(root / "empty"));
}

// Hidden files are listed, folder records end in a slash, and each entry appears once; the set
// records each path with " dir" added for folders.
TEST_F(LocalFilesystemTest, ReadEntriesListsEverythingOnce) {
    put(root / "saves/.hidden", "");
    ASSERT_FALSE(FileManager::createDirectory(root / "saves/sub"));
    const Answer listed = answerOf(fs->readEntriesAtURL(at("/saves")));
    ASSERT_EQ(listed.status, 1);
    std::set<std::string> paths;
    for (const auto& entry : listed.message) paths.insert(entry["fullPath"].get<std::string>() + (entry["isDirectory"] == true ? " dir" : ""));
    EXPECT_EQ(paths, (std::set<std::string>{"/saves/slot1.json", "/saves/.hidden", "/saves/sub/ dir"}));
    EXPECT_EQ(answerOf(fs->readEntriesAtURL(at("/saves/sub"))), (Answer{1, Json::array()}));
    // Listing a file or a missing path answers io(1), while an empty folder gives an empty array.
    EXPECT_EQ(answerOf(fs->readEntriesAtURL(at("/abcdefg.txt"))), io(1));
    EXPECT_EQ(answerOf(fs->readEntriesAtURL(at("/missing"))), io(1));
}

TEST_F(LocalFilesystemTest, ReadSlices) {
    // A slice covers start up to but not including end, with -1 meaning the end of the file: {2,5}
    // gives bytes 2 to 4, cde, and {4,100} is clamped to the 7-byte file, giving efg. A start at
    // or past the end, or past end, gives an empty string with error 0.
    struct Case {
        std::int64_t start, end;
        const char* data;
    } cases[] = {
        {2, 5, "cde"}, {2, -1, "cdefg"}, {0, -1, "abcdefg"}, {0, 0, ""}, {5, 2, ""},
        {7, -1, ""},   {9, 12, ""},      {4, 100, "efg"},    {-2, 3, "abcde"},  // a negative start reads from 0, end - start bytes
        {std::numeric_limits<std::int64_t>::min(), 1, "abcdefg"},  // end - start does not fit in 64 bits
    };
    for (const auto& c : cases) {
        const Read got = read("/abcdefg.txt", c.start, c.end);
        EXPECT_EQ(got.data, c.data) << c.start << "," << c.end;
        EXPECT_EQ(got.error, 0);
        // The MIME type comes from the extension, so every slice of the .txt file reports
        // text/plain.
        EXPECT_EQ(got.mimeType, "text/plain");
    }
    const Read missing = read("/missing.png", 0, -1);
    EXPECT_EQ(missing.data, std::nullopt);
    EXPECT_EQ(missing.error, 1);
    EXPECT_EQ(missing.mimeType, "image/png");
    EXPECT_EQ(read("/saves", 0, -1).error, 1);
    EXPECT_EQ(read("/x.unknown", 0, -1).mimeType, "*/*");
    EXPECT_EQ(read(std::string("/a\0b", 5), 0, -1).error, 5);
}

// A whole read (end -1) is refused for a FIFO and for a file twice the size of physical memory. A
// bounded read of the same huge file still returns its first bytes, which are zeros in a sparse
// file.
TEST_F(LocalFilesystemTest, WholeReadsOfSpecialOrHugeFilesAnswerErrorOne) {
    ASSERT_EQ(::mkfifo((root / "pipe").c_str(), 0600), 0);
    EXPECT_EQ(read("/pipe", 0, -1).error, 1);  // and does not wait for a writer
    // Sparse: larger than the machine's memory, yet taking no room on the disk.
    const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGESIZE);
    // The comma expression first makes an empty file, then passes its path to truncate, which
    // extends it to twice the physical memory as a hole.
    ASSERT_EQ(::truncate((put(root / "huge", ""), (root / "huge").c_str()), static_cast<off_t>(pages) * pageSize * 2), 0);
    EXPECT_EQ(read("/huge", 0, -1).error, 1);
    EXPECT_EQ(read("/huge", 0, 4).data, std::string(4, '\0'));
}

TEST_F(LocalFilesystemTest, TruncateCutsExtendsAndRefusesImpossibleLengths) {
    put(root / "ten", "0123456789");
    // Truncate answers status 1 with the new length and extends with zero bytes as well as
    // cutting.
    EXPECT_EQ(answerOf(fs->truncateFileAtURL(at("/ten"), 20)), (Answer{1, 20}));
    EXPECT_EQ(contentOf(root / "ten"), std::string("0123456789") + std::string(10, '\0'));
    EXPECT_EQ(answerOf(fs->truncateFileAtURL(at("/ten"), 2)), (Answer{1, 2}));
    EXPECT_EQ(contentOf(root / "ten"), "01");
    // A negative position from the page arrives as a huge unsigned one: refused, file unchanged.
    EXPECT_EQ(answerOf(fs->truncateFileAtURL(at("/ten"), static_cast<std::uint64_t>(-1))), io(9));
    EXPECT_EQ(contentOf(root / "ten"), "01");
    // A file that cannot be opened answers 1 with 0, and nothing is created.
    EXPECT_EQ(answerOf(fs->truncateFileAtURL(at("/missing"), 3)), (Answer{1, 0}));
    EXPECT_FALSE(FileManager::fileExists(root / "missing"));
}

TEST_F(LocalFilesystemTest, WritesAreCompleteAndEmptyWritesCreateNothing) {
    const std::string text = "xyz";
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    // The answer carries the number of bytes written. Each write also cuts the file at position
    // plus length: writing xyz at 1 over xyzxyz leaves xxyz, and an empty write at 2 cuts it to
    // xx. A write at 6 over the 4-byte xxyz fills bytes 4 and 5 with zeros.
    EXPECT_EQ(answerOf(fs->writeToFileAtURL(at("/new.txt"), {}, 0)), (Answer{1, 0}));
    EXPECT_FALSE(FileManager::fileExists(root / "new.txt"));
    EXPECT_EQ(answerOf(fs->writeToFileAtURL(at("/new.txt"), bytes, 4)), (Answer{1, 3}));  // a new file starts at 0
    EXPECT_EQ(answerOf(fs->writeToFileAtURL(at("/new.txt"), bytes, 3)), (Answer{1, 3}));
    EXPECT_EQ(contentOf(root / "new.txt"), "xyzxyz");
    EXPECT_EQ(answerOf(fs->writeToFileAtURL(at("/new.txt"), bytes, 1)), (Answer{1, 3}));
    EXPECT_EQ(contentOf(root / "new.txt"), "xxyz");
    EXPECT_EQ(answerOf(fs->writeToFileAtURL(at("/new.txt"), bytes, 6)), (Answer{1, 3}));
    EXPECT_EQ(contentOf(root / "new.txt"), std::string("xxyz\0\0xyz", 9));
    // A position the system cannot take (negative, from the page) writes at the end.
    EXPECT_EQ(answerOf(fs->writeToFileAtURL(at("/new.txt"), bytes, static_cast<std::uint64_t>(-1))), (Answer{1, 3}));
    EXPECT_EQ(contentOf(root / "new.txt").substr(9), "xyz");
    EXPECT_EQ(answerOf(fs->writeToFileAtURL(at("/new.txt"), {}, 2)), (Answer{1, 0}));
    EXPECT_EQ(contentOf(root / "new.txt"), "xx");

    const std::vector<std::uint8_t> big(3 << 20, 0x5A);
    // A 3 MiB buffer checks that a large write lands in full and is reported as 3 << 20 bytes.
    EXPECT_EQ(answerOf(fs->writeToFileAtURL(at("/big"), big, 0)), (Answer{1, 3 << 20}));
    EXPECT_EQ(contentOf(root / "big").size(), big.size());

    // A folder, or a path below a missing folder, answers status 9 with 9.
    EXPECT_EQ(answerOf(fs->writeToFileAtURL(at("/saves"), bytes, 0)), (Answer{9, 9}));
    EXPECT_EQ(answerOf(fs->writeToFileAtURL(at("/no/such/folder.txt"), bytes, 0)), (Answer{9, 9}));
}

TEST_F(LocalFilesystemTest, AFailedWriteKeepsTheBytesItDidNotReach) {
    put(root / "save", "0123456789abcdefghij");
    const std::string text = "ABCDEFGHIJKLMNOPQRST";
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    // In a child whose files may not grow past 10 bytes: the write stops there and fails.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const struct rlimit limit {10, 10};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const Answer answer = answerOf(fs->writeToFileAtURL(at("/save"), bytes, 0));
        ::_exit(answer == (Answer{9, 9}) ? 0 : 1);
    }
    int status = 0;
    // The child exits 0 only when its answer was {9, 9}.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The first 10 bytes were overwritten and the rest of the old content stays, so the file was
    // written in place and not cut after the failure.
    EXPECT_EQ(contentOf(root / "save"), "ABCDEFGHIJabcdefghij");
}

TEST_F(LocalFilesystemTest, MetadataOfFilesAndFolders) {
    Answer answer;
    // A file's metadata gives its size, name, full path, an empty type and a modification time in
    // milliseconds since the epoch; 1.6e12 is only a lower bound.
    fs->getFileMetadataForURL(at("/saves/slot1.json"), [&](BRSPluginResult::Ptr r) { answer = answerOf(r); });
    EXPECT_EQ(answer.status, 1);
    EXPECT_EQ(answer.message["size"], 11);
    EXPECT_EQ(answer.message["name"], "slot1.json");
    EXPECT_EQ(answer.message["fullPath"], "/saves/slot1.json");
    EXPECT_EQ(answer.message["type"], "");
    EXPECT_GT(answer.message["lastModifiedDate"].get<double>(), 1.6e12);

    // A folder reports size 0. A missing path answers {9, 1} and logs one line.
    fs->getFileMetadataForURL(at("/saves/"), [&](BRSPluginResult::Ptr r) { answer = answerOf(r); });
    EXPECT_EQ(answer.message["size"], 0);
    EXPECT_EQ(answer.message["fullPath"], "/saves");  // as the URL gives it
    fs->getFileMetadataForURL(at("/missing"), [&](BRSPluginResult::Ptr r) { answer = answerOf(r); });
    EXPECT_EQ(answer, (Answer{9, 1}));
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.lines()[0].starts_with("error getting metadata: "));
}

TEST_F(LocalFilesystemTest, BackupExclusionIsSetOnlyByANumber) {
    const std::string key = platform::kBackupExclusionMetadataKey;
    // The backup-exclusion flag is set by true or a number and cleared by 0. A string value, no
    // metadata at all or a missing path answers {9, null} and leaves the flag as it was.
    EXPECT_EQ(answerOf(fs->setMetadataForURL(at("/saves"), {{key, true}})), (Answer{1, nullptr}));
    EXPECT_TRUE(FileManager::isExcludedFromBackup(root / "saves"));
    EXPECT_EQ(answerOf(fs->setMetadataForURL(at("/saves"), {{key, 0}})), (Answer{1, nullptr}));
    EXPECT_FALSE(FileManager::isExcludedFromBackup(root / "saves"));
    EXPECT_EQ(answerOf(fs->setMetadataForURL(at("/saves"), {{key, "true"}})), (Answer{9, nullptr}));
    EXPECT_EQ(answerOf(fs->setMetadataForURL(at("/saves"), nullptr)), (Answer{9, nullptr}));
    EXPECT_EQ(answerOf(fs->setMetadataForURL(at("/missing"), {{key, 1}})), (Answer{9, nullptr}));
    EXPECT_FALSE(FileManager::isExcludedFromBackup(root / "saves"));
}

TEST_F(LocalFilesystemTest, CopyAndMoveOfFolders) {
    ASSERT_FALSE(FileManager::createDirectory(root / "p/dir/inner"));
    ASSERT_FALSE(FileManager::createDirectory(root / "p/dir-x"));
    put(root / "p/dir/inner/a.txt", "A");
    // Copying a folder into itself is refused with io(9), also when the destination names it
    // through . or ..; none of the refused copies adds anything to /p/dir.
    EXPECT_EQ(copy("/p/dir", "sub", "/p/dir"), io(9));
    EXPECT_EQ(copy("/p/dir-x", "y", "/p/dir"), io(9));  // the into-itself test's window
    EXPECT_EQ(copy("/p/dir/.", "sub", "/p/dir"), io(9));  // an alias of the folder itself
    EXPECT_EQ(copy("/p/dir/inner/..", "sub", "/p/dir"), io(9));
    EXPECT_EQ(FileManager::contentsOfDirectory(root / "p/dir")->size(), 1u);

    // The copied folder's record ends in a slash and its contents come along. The same copy again
    // answers io(12) and leaves only dir, dir-x and dir2 in /p.
    const Answer copied = copy("/p", "dir2", "/p/dir");
    EXPECT_EQ(copied.status, 1);
    EXPECT_EQ(copied.message["fullPath"], "/p/dir2/");
    EXPECT_EQ(contentOf(root / "p/dir2/inner/a.txt"), "A");
    EXPECT_EQ(copy("/p", "dir2", "/p/dir"), io(12));
    EXPECT_EQ(FileManager::contentsOfDirectory(root / "p")->size(), 3u);  // no work left behind

    EXPECT_EQ(move("/p", "dir2", "/p/dir"), io(9));  // onto a folder that holds something
    ASSERT_FALSE(FileManager::createDirectory(root / "p/empty"));
    EXPECT_EQ(move("/p", "empty", "/p/dir").status, 1);  // onto an empty folder: replaces it
    EXPECT_EQ(contentOf(root / "p/empty/inner/a.txt"), "A");
    EXPECT_FALSE(FileManager::fileExists(root / "p/dir"));
    // These moves take the folder to f, then its inner file out to /p/abc, to set up the
    // file-versus-folder refusals that follow.
    EXPECT_EQ(move("/p", "f", "/p/empty").status, 1);
    EXPECT_EQ(move("/p", "abc", "/p/f/inner/a.txt").status, 1);
    EXPECT_EQ(move("/p", "f", "/p/abc"), io(9));  // a file onto a folder
    EXPECT_EQ(contentOf(root / "p/abc"), "A");
    EXPECT_EQ(move("/p", "abc", "/p/f"), io(9));  // a folder onto a file
}

TEST_F(LocalFilesystemTest, CopyAndMoveOfFilesAndTheirNames) {
    // A file copy answers the new record. The same copy again answers io(12), and a missing folder
    // or a missing source answers io(1).
    EXPECT_EQ(copy("/saves", "copy.json", "/saves/slot1.json").message["fullPath"], "/saves/copy.json");
    EXPECT_EQ(copy("/saves", "copy.json", "/saves/slot1.json"), io(12));
    EXPECT_EQ(copy("/missing", "x", "/saves/slot1.json"), io(1));
    EXPECT_EQ(copy("/saves", "x", "/missing"), io(1));
    // An empty name, . or .., and names with a slash, a colon or a NUL byte are all refused with
    // io(5).
    for (const std::string& name : std::vector<std::string>{"", ".", "..", "a/b", "../x", "a:b", std::string("a\0b", 3)})
        EXPECT_EQ(copy("/saves", name, "/saves/slot1.json"), io(5)) << name;

    put(root / "saves/old.json", "old");
    // A move onto an existing file replaces it: old.json takes the source's content and the source
    // is gone.
    EXPECT_EQ(move("/saves", "old.json", "/saves/copy.json").message["fullPath"], "/saves/old.json");
    EXPECT_EQ(contentOf(root / "saves/old.json"), "{\"level\":3}");
    EXPECT_FALSE(FileManager::fileExists(root / "saves/copy.json"));
    EXPECT_EQ(move("", "saves", ""), io(6));  // a root is never moved
    // Moving a file onto itself answers io(9).
    EXPECT_EQ(move("/saves", "slot1.json", "/saves/slot1.json"), io(9));
}

// Each destination below resolves to the folder that already holds abcdefg.txt: through a symlink,
// through ./saves/.., or through a second file system rooted at / that names the root's native
// path. The moves and the copy all answer io(9), and the file keeps its content.
TEST_F(LocalFilesystemTest, AMoveOntoAnAliasOfItselfKeepsTheFile) {
    ASSERT_EQ(::symlink(root.path().c_str(), (root / "alias").c_str()), 0);
    auto everything = std::make_shared<BRSLocalFilesystem>("root", "/");
    const std::string source = "brsfile://localhost/persistent/abcdefg.txt";
    EXPECT_EQ(copyOrMove(*fs, "brsfile://localhost/persistent/alias", "abcdefg.txt", fs, source, false), io(9));
    EXPECT_EQ(copyOrMove(*fs, "brsfile://localhost/persistent/./saves/..", "abcdefg.txt", fs, source, false), io(9));
    EXPECT_EQ(copyOrMove(*everything, "brsfile://localhost/root" + root.path(), "abcdefg.txt", fs, source, false), io(9));
    EXPECT_EQ(copyOrMove(*everything, "brsfile://localhost/root" + root.path(), "abcdefg.txt", fs, source, true), io(9));
    EXPECT_EQ(contentOf(root / "abcdefg.txt"), "abcdefg");
}

TEST_F(LocalFilesystemTest, MovesAcrossVolumesKeepTheData) {
    char pattern[] = "/dev/shm/brsfile-test-XXXXXX";
    // The second file system lives under /dev/shm so that the move crosses volumes; the test is
    // skipped where no folder can be made there.
    if (!::mkdtemp(pattern)) GTEST_SKIP() << "no memory file system at /dev/shm";
    const std::string other = pattern;
    auto memory = std::make_shared<BRSLocalFilesystem>("temporary", other);
    put(other + "/target.json", "old target");

    const Answer moved = copyOrMove(*memory, "brsfile://localhost/temporary/", "target.json", fs,
                                    "brsfile://localhost/persistent/saves/slot1.json", false);
    // The move replaces the existing target and removes the source, and target.json is the only
    // entry left in the other folder.
    EXPECT_EQ(moved.status, 1);
    EXPECT_EQ(moved.message["filesystemName"], "temporary");
    EXPECT_EQ(contentOf(other + "/target.json"), "{\"level\":3}");
    EXPECT_FALSE(FileManager::fileExists(root / "saves/slot1.json"));
    EXPECT_EQ(FileManager::contentsOfDirectory(other)->size(), 1u);

    // A folder comes back across the volumes with what it holds.
    EXPECT_EQ(copyOrMove(*fs, "brsfile://localhost/persistent/", "back", memory, "brsfile://localhost/temporary/", true).status, 1);
    // Copying the temporary root back brings it in as /back, with its file.
    EXPECT_EQ(contentOf(root / "back/target.json"), "{\"level\":3}");
    // The mkdtemp folder is outside the TempFolder, so it is removed here.
    FileManager::removeItem(other);
}

TEST_F(LocalFilesystemTest, AFailedReplaceKeepsTheOldTargetAndTheSource) {
    put(root / "saves/old.json", "old");
    BRSLocalFilesystem::setRenameFunctionForTesting([](int, const char*, int, const char*) {
        errno = EIO;
        return -1;
    });
    // With every rename failing with EIO, both the move and the copy answer io(4), and neither the
    // target nor the source changes.
    EXPECT_EQ(move("/saves", "old.json", "/saves/slot1.json"), io(4));
    EXPECT_EQ(copy("/saves", "new.json", "/saves/slot1.json"), io(4));
    EXPECT_EQ(contentOf(root / "saves/old.json"), "old");
    EXPECT_EQ(contentOf(root / "saves/slot1.json"), "{\"level\":3}");
    EXPECT_EQ(FileManager::contentsOfDirectory(root / "saves")->size(), 2u);  // no copy left behind

    // Across volumes the copy lands under a temporary name first; its failed rename removes it.
    BRSLocalFilesystem::setRenameFunctionForTesting([](int, const char* from, int, const char* to) {
        // A rename whose source does not begin with .brsfile- fails with EXDEV, which sends the
        // move down the cross-volume path. The temporary copy's own rename then fails with ENOSPC,
        // reported as io(10).
        if (!std::string_view(from).starts_with(".brsfile-")) {
            errno = EXDEV;
            return -1;
        }
        (void)to;
        errno = ENOSPC;
        return -1;
    });
    EXPECT_EQ(move("/saves", "old.json", "/saves/slot1.json"), io(10));
    EXPECT_EQ(contentOf(root / "saves/old.json"), "old");
    EXPECT_EQ(contentOf(root / "saves/slot1.json"), "{\"level\":3}");
    // The temporary copy was removed, leaving saves with only its two files.
    EXPECT_EQ(FileManager::contentsOfDirectory(root / "saves")->size(), 2u);
}

}  // namespace
