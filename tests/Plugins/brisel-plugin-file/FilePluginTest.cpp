/*
 * Tests the file plugin through FileApp: which filesystems are registered and in what order, how
 * preferences change that, entry and metadata actions, reads and writes, and how page input is
 * kept inside each filesystem's root. FilePluginTest seeds documents with saves/slot1.json and
 * abcdef.txt before each test. The tests feed in "..", percent escapes, NUL bytes, symbolic links
 * that lead out and paths over the system limit, then check the answer and that nothing outside
 * changed. The FileContainerTest cases use ContainerHarness, and the last of them swaps links in
 * from another thread while the page works.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <set>
#include <stdio.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "platform/core/Base64.h"
#include "platform/core/FileDescriptor.h"
#include "platform/core/FileManager.h"
#include "platform/core/UrlLoading.h"
#include "platform/web/WebFileRoots.h"
#include "tests/Plugins/brisel-plugin-file/FileTestSupport.h"
#include "tests/support/ContainerHarness.h"

using namespace filetest;
using platform::FileManager;
using platform::Json;

namespace {

// Written without a trailing slash; tests append "/" where a folder is meant, and the bare form is
// accepted as the root too.
const std::string kPersistent = "brsfile://localhost/persistent";

// Names come back in registration order, which the tests rely on: ExtraFileSystemNames skips the
// first three to find the extras.
std::vector<std::string> fileSystemNames(FileApp& app) {
    std::vector<std::string> names;
    for (const auto& root : app.call("requestAllFileSystems").message) names.push_back(root["filesystemName"]);
    return names;
}

// The log lines that begin with the text.
std::vector<std::string> linesStartingWith(FileApp& app, const std::string& text) {
    std::vector<std::string> lines;
    for (const auto& line : app.app.log().lines())
        if (line.starts_with(text)) lines.push_back(line);
    return lines;
}

// The JSON shape the plugin takes as write input and gives back from readAsArrayBuffer: a BRSType
// tag plus the bytes in Base64. Building it here lets whole messages be compared.
Json arrayBuffer(const std::string& bytes) {
    return {{"BRSType", "ArrayBuffer"},
            {"data", platform::base64Encode({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()})}};
}

// --- the registry

TEST(FileRegistryTest, DefaultFileSystemsInTheirOrder) {
    FileApp app;
    app.launch();
    EXPECT_EQ(fileSystemNames(app), (std::vector<std::string>{"temporary", "persistent", "assets-library", "library",
                                                               "library-nosync", "documents", "documents-nosync",
                                                               "cache", "bundle", "root"}));
    const Answer persistent = app.call("requestFileSystem", {1, 0});
    EXPECT_EQ(persistent.status, 1);
    EXPECT_EQ(persistent.message["name"], "persistent");
    EXPECT_EQ(persistent.message["root"]["fullPath"], "/");
    EXPECT_EQ(persistent.message["root"]["name"], "/");
    EXPECT_EQ(persistent.message["root"]["isDirectory"], true);
    EXPECT_EQ(persistent.message["root"]["nativeURL"], "file://" + app.documents() + "/");
    // The type may also come as a string: "0" selects index 0, "temporary".
    EXPECT_EQ(app.call("requestFileSystem", {"0", 0}).message["name"], "temporary");

    for (const Json& type : {Json(-1), Json(10)}) {
        // -1 and 10 are just outside the ten registered types, 0 through 9.
        EXPECT_EQ(app.call("requestFileSystem", {type, 0}), (Answer{9, 1}));
        EXPECT_EQ(app.app.log().lines().back(), "No filesystem of type requested");
    }
    // Sizes are accepted as strings; the largest signed 64-bit value exceeds any free space.
    EXPECT_EQ(app.call("requestFileSystem", {1, "9223372036854775807"}), io(10));
    EXPECT_EQ(app.call("requestFileSystem", {1, -1}), io(10));  // larger than any free space

    const Answer free = app.call("getFreeDiskSpace");
    EXPECT_EQ(free.status, 1);
    EXPECT_GT(std::stoull(free.message.get<std::string>()), 0u);

    // The older web view's own loads are held to the roots in the container, not to "bundle" or "root".
    std::set<std::string> webRoots;
    // Only the path of each web root is compared, as a set, so their order does not matter.
    for (const auto& root : platform::WebFileRoots::roots()) webRoots.insert(root.path);
    const std::string container = app.app.containerPath();
    EXPECT_EQ(webRoots, (std::set<std::string>{container + "/tmp", app.documents(), app.library(),
                                               app.library() + "/NoCloud", app.documents() + "/NoCloud",
                                               app.library() + "/Caches"}));
}

TEST(FileRegistryTest, PersistentLocations) {
    FileApp library;
    // The value "Library" is accepted here, and the persistent root becomes Library/files, made on
    // launch.
    library.launch([](AppHarness& app) { app.preference("iosPersistentFileLocation", "Library"); });
    EXPECT_TRUE(FileManager::isDirectory(library.library() + "/files"));
    EXPECT_EQ(library.call("_getLocalFilesystemPath", {kPersistent + "/a.txt"}),
              (Answer{1, library.library() + "/files/a.txt"}));
    // A folder next to the root whose name begins with the root's name is not inside it.
    ASSERT_FALSE(FileManager::createDirectory(library.library() + "/filesX"));
    // The prefix "files" matches but filesX is not under files/, so the persistent filesystem does
    // not take it. The library filesystem holds it instead, and the folder's fullPath ends in "/".
    const Answer sibling = library.call("resolveLocalFileSystemURI", {"file://" + library.library() + "/filesX"});
    EXPECT_EQ(sibling.message["filesystemName"], "library");
    EXPECT_EQ(sibling.message["fullPath"], "/filesX/");
}

TEST(FileRegistryTest, AnUnknownLocationLeavesPersistentOut) {
    FileApp app;
    // "documents" is not an accepted value, so persistent is not registered and one error line is
    // logged.
    app.launch([](AppHarness& harness) { harness.preference("iosPersistentFileLocation", "documents"); });
    EXPECT_EQ(linesStartingWith(app, "File plugin"),
              std::vector<std::string>{"File plugin configuration error: Please set iosPersistentFileLocation in config.xml to one of "
              "\"library\" (for new applications) or \"compatibility\" (for compatibility with previous versions)"});
    // Type indexes count registered filesystems in order; with persistent gone, index 1 falls to
    // assets-library and nine names remain.
    EXPECT_EQ(app.call("requestFileSystem", {1, 0}).message["name"], "assets-library");
    EXPECT_EQ(fileSystemNames(app).size(), 9u);
}

TEST(FileRegistryTest, ATemporaryFolderThatCannotBeMadeLeavesTemporaryOut) {
    FileApp app;
    app.launch([](AppHarness& harness) {
        // beforeLaunch runs before the plugin starts. A file in the place of tmp makes the
        // temporary folder impossible to create.
        harness.beforeLaunch([&harness] {
            FileManager::removeItem(harness.containerPath() + "/tmp");
            put(harness.containerPath() + "/tmp", "a file where the folder belongs");
        });
    });
    EXPECT_EQ(linesStartingWith(app, "Unable to create temporary directory: ").size(), 1u);
    // With temporary missing, index 0 shifts to persistent.
    EXPECT_EQ(app.call("requestFileSystem", {0, 0}).message["name"], "persistent");
}

TEST(FileRegistryTest, ExtraFileSystemNames) {
    struct Case {
        const char* preference;
        std::vector<std::string> extras;
        std::vector<std::string> logged;
    } cases[] = {
        {"cache,cache", {"cache"}, {}},
        {"library, documents", {"library"}, {"Unrecognized extra filesystem identifier:  documents"}},
        {"", {}, {"Unrecognized extra filesystem identifier: "}},
        {"ROOT,nope,nope", {"root"},
         {"Unrecognized extra filesystem identifier: nope", "Unrecognized extra filesystem identifier: nope"}},
    };
    for (const auto& c : cases) {
        FileApp app;
        app.launch([&](AppHarness& harness) { harness.preference("iosExtraFileSystems", c.preference); });
        auto names = fileSystemNames(app);
        EXPECT_EQ(std::vector<std::string>(names.begin() + 3, names.end()), c.extras) << c.preference;
        EXPECT_EQ(linesStartingWith(app, "Unrecognized"), c.logged) << c.preference;
    }
}

TEST(FileRegistryTest, NoSyncFoldersAndTheShortestFullPath) {
    FileApp app;
    app.launch([](AppHarness& harness) {
        harness.preference("iosExtraFileSystems", "documents,root,documents-nosync");
    });
    EXPECT_TRUE(FileManager::isExcludedFromBackup(app.documents() + "/NoCloud"));
    put(app.documents() + "/NoCloud/save.dat", "x");

    struct Case {
        std::string fileUrl;
        const char* fileSystem;
        std::string fullPath;
    } cases[] = {
        {"file://" + app.documents() + "/NoCloud/save.dat", "documents-nosync", "/save.dat"},
        {"file://" + app.documents() + "/", "persistent", "/"},  // a tie: the earlier registration wins
        {"file://" + app.app.root() + "/outside.txt", "root", app.app.root() + "/outside.txt"},  // only "/" holds it
    };
    put(app.app.root() + "/outside.txt", "x");
    for (const auto& c : cases) {
        const Answer entry = app.call("resolveLocalFileSystemURI", {c.fileUrl});
        EXPECT_EQ(entry.message["filesystemName"], c.fileSystem) << c.fileUrl;
        EXPECT_EQ(entry.message["fullPath"], c.fullPath) << c.fileUrl;
    }
    // Symbolic links are resolved before the mapping.
    ASSERT_EQ(::symlink((app.documents() + "/NoCloud").c_str(), (app.app.root() + "/link").c_str()), 0);
    EXPECT_EQ(app.call("resolveLocalFileSystemURI", {"file://" + app.app.root() + "/link/save.dat"}).message["filesystemName"],
              "documents-nosync");
}

// --- entry and metadata actions

class FilePluginTest : public ::testing::Test {
protected:
    void SetUp() override {
        app.launch();
        ASSERT_FALSE(FileManager::createDirectory(app.documents() + "/saves"));
        put(app.documents() + "/saves/slot1.json", "{\"level\":3}");
        put(app.documents() + "/abcdef.txt", "abcdef");
    }
    // Actions with no arguments get an empty JSON array.
    Answer call(const std::string& action, Json arguments = Json::array()) { return app.call(action, std::move(arguments)); }

    FileApp app;
};

TEST_F(FilePluginTest, AFileSystemThatIsNotRegisteredNamesNothing) {
    const std::string nowhere = "brsfile://localhost/nosuchfs/a.txt";
    const std::pair<const char*, Json> cases[] = {
        {"getFile", {nowhere, "b", Json::object()}},  {"getDirectory", {nowhere, "b"}},
        {"getParent", {nowhere}},                    {"setMetadata", {nowhere, Json::object()}},
        {"readEntries", {nowhere}},                  {"getFileMetadata", {nowhere}},
        {"copyTo", {nowhere, kPersistent + "/", "x"}}, {"moveTo", {kPersistent + "/abcdef.txt", nowhere, "x"}},
        {"remove", {nowhere}},                       {"readAsText", {nowhere, "UTF-8", 0, -1}},
        {"readAsDataURL", {nowhere, 0, -1}},          {"readAsArrayBuffer", {nowhere, 0, -1}},
        {"readAsBinaryString", {nowhere, 0, -1}},     {"truncate", {nowhere, 0}},
        {"write", {nowhere, "x", 0}},                {"copyTo", {nullptr, kPersistent + "/"}},
        {"getFile", {"file:///nowhere-in-any-root-but-root", "x"}},
    };
    for (const auto& [action, arguments] : cases) EXPECT_EQ(call(action, arguments), io(1)) << action;
    // The move named an unregistered destination, so its source is left where it was.
    EXPECT_TRUE(FileManager::fileExists(app.documents() + "/abcdef.txt"));
    // Resolving answers differently from the other actions: {9, 5} for an unknown filesystem and
    // for a non-file scheme alike.
    EXPECT_EQ(call("resolveLocalFileSystemURI", {nowhere}), (Answer{9, 5}));
    EXPECT_EQ(call("resolveLocalFileSystemURI", {"https://example.com/a"}), (Answer{9, 5}));
    EXPECT_EQ(call("_getLocalFilesystemPath", {nowhere}), (Answer{9, "Cannot resolve URL to a file"}));
}

TEST_F(FilePluginTest, RootsAreNeverRemovedOrMoved) {
    // Every form here names a root: with or without a slash, an unknown filesystem's root, a ".."
    // back up to the root, an escaped "..", and ".". All of them are refused with io(6).
    for (const std::string& text : {kPersistent + "/", kPersistent, std::string("brsfile://localhost/nosuchfs/"),
                                   kPersistent + "/saves/..", kPersistent + "/%2E%2E", kPersistent + "/."}) {
        EXPECT_EQ(call("remove", {text}), io(6)) << text;
        EXPECT_EQ(call("removeRecursively", {text}), io(6)) << text;
    }
    // Documents is the root of "persistent" and "documents", and a folder of "root".
    EXPECT_EQ(call("moveTo", {"brsfile://localhost/documents/", "brsfile://localhost/temporary/", "saves"}), io(6));
    // Reached as a folder under "root", the documents folder is still refused because it is the
    // root of other filesystems.
    EXPECT_EQ(call("moveTo", {"brsfile://localhost/root" + app.documents(), "brsfile://localhost/temporary/", "d"}), io(6));
    EXPECT_EQ(call("removeRecursively", {"brsfile://localhost/root" + app.documents()}), io(6));
    EXPECT_EQ(call("removeRecursively", {"brsfile://localhost/root" + app.documents() + "/saves/.."}), io(6));
    EXPECT_EQ(contentOf(app.documents() + "/saves/slot1.json"), "{\"level\":3}");
}

TEST_F(FilePluginTest, PageInputStaysInsideTheRoot) {
    put(app.app.root() + "/secret.txt", "secret");  // next to the container
    // ".." cannot climb above the root, so both the escaped and the literal form end at a missing
    // documents/secret.txt rather than the file outside.
    EXPECT_EQ(call("readAsText", {kPersistent + "/%2E%2E/%2E%2E/secret.txt", "UTF-8", 0, -1}), io(1));
    EXPECT_EQ(call("readAsText", {kPersistent + "/../../secret.txt", "UTF-8", 0, -1}), io(1));
    // The ".." parts are dropped at the root, so the new file lands at documents/escape.txt with
    // fullPath "/escape.txt".
    const Answer escaped = call("getFile", {kPersistent + "/", "../../escape.txt", {{"create", true}}});
    EXPECT_EQ(escaped.message["fullPath"], "/escape.txt");
    EXPECT_TRUE(FileManager::fileExists(app.documents() + "/escape.txt"));
    EXPECT_FALSE(FileManager::fileExists(app.app.root() + "/escape.txt"));
    // The escape decodes to a NUL byte, and the path is refused with io(5) instead of being cut
    // short.
    EXPECT_EQ(call("readAsText", {kPersistent + "/a%00b", "UTF-8", 0, -1}), io(5));
}

// What a folder holds, file by file: name, content and modification time.
std::string snapshot(const std::string& folder) {
    std::string seen;
    for (const auto& name : FileManager::subpathsOfDirectory(folder).value_or(std::vector<std::string>{})) {
        struct stat info {};
        ::lstat((folder + "/" + name).c_str(), &info);
        seen += name + "|" + contentOf(folder + "/" + name) + "|" + std::to_string(info.st_mtim.tv_sec) + "." +
                std::to_string(info.st_mtim.tv_nsec) + "\n";
    }
    return seen;
}

TEST_F(FilePluginTest, LinksLeadingOutOfTheRootAreRefused) {
    const std::string outside = app.app.root() + "/outside";
    ASSERT_FALSE(FileManager::createDirectory(outside + "/sub", true));
    put(outside + "/secret.txt", "secret");
    const std::string docs = app.documents();
    ASSERT_EQ(::symlink(outside.c_str(), (docs + "/lnk").c_str()), 0);
    ASSERT_EQ(::symlink((outside + "/secret.txt").c_str(), (docs + "/lnk_file").c_str()), 0);
    ASSERT_EQ(::symlink((outside + "/new.txt").c_str(), (docs + "/dangling").c_str()), 0);
    ASSERT_EQ(::symlink("../..", (docs + "/saves/up").c_str()), 0);  // the container's parent
    ASSERT_EQ(::symlink("saves", (docs + "/alias").c_str()), 0);      // stays inside
    // Taken before any action, so the comparison at the end catches anything written, made or
    // touched outside.
    const std::string before = snapshot(outside);

    const std::string p = kPersistent + "/";
    // Every read through a link that leads out answers io(1), as if the item were missing.
    const std::pair<const char*, Json> reads[] = {
        {"readAsText", {p + "lnk_file", "UTF-8", 0, -1}},
        {"readAsArrayBuffer", {p + "lnk/secret.txt", 0, -1}},
        {"readAsDataURL", {p + "saves/up/outside/secret.txt", 0, -1}},
        {"readEntries", {p + "lnk"}},
        {"getFile", {p, "lnk/secret.txt"}},
        {"getDirectory", {p, "lnk"}},
        {"getParent", {p + "lnk/secret.txt"}},
        {"resolveLocalFileSystemURI", {p + "lnk_file"}},
        {"copyTo", {p + "lnk_file", p, "copied"}},
    };
    for (const auto& [action, arguments] : reads) EXPECT_EQ(call(action, arguments), io(1)) << action << arguments.dump();
    // Every change through a link that leads out answers io(2); a dangling link is no way to
    // create its target either.
    const std::pair<const char*, Json> changes[] = {
        {"write", {p + "lnk_file", "changed", 0}},
        {"write", {p + "lnk/secret.txt", "changed", 2}},
        {"write", {p + "dangling", "made", 0}},
        {"truncate", {p + "lnk_file", 0}},
        {"getFile", {p, "lnk/made.txt", {{"create", true}}}},
        {"getFile", {p, "dangling", {{"create", true}}}},
        {"getDirectory", {p, "lnk/made", {{"create", true}}}},
        {"remove", {p + "lnk/secret.txt"}},
        {"removeRecursively", {p + "lnk/sub"}},
        {"removeRecursively", {p + "saves/up/outside"}},
        {"moveTo", {p + "lnk/secret.txt", p, "stolen"}},
        {"moveTo", {p + "abcdef.txt", p + "lnk", "planted"}},
        {"copyTo", {p + "abcdef.txt", p + "lnk/sub", "planted"}},
    };
    for (const auto& [action, arguments] : changes) EXPECT_EQ(call(action, arguments), io(2)) << action << arguments.dump();
    // The URL loader serves brsfile URLs under the same rule and answers 404 through these links.
    for (const char* load : {"brsfile://localhost/persistent/lnk_file", "brsfile://localhost/persistent/lnk/secret.txt"})
        EXPECT_EQ(platform::UrlLoading::loadSynchronously(platform::UrlRequest(platform::Url::parse(load)),
                                                          std::chrono::seconds(5))
                      .response->statusCode(),
                  404)
            << load;
    // Metadata describes the item itself, a link as a link; through a folder link out there is
    // nothing, as for a missing item. setMetadata refuses as it refuses anything else.
    const Answer link = call("getFileMetadata", {p + "lnk_file"});
    EXPECT_EQ(link.status, 1);
    // The link is described itself: size 0, not the six bytes of "secret" that its target holds.
    EXPECT_EQ(link.message["size"], 0) << link.message.dump();
    EXPECT_EQ(link.message["name"], "lnk_file");
    EXPECT_EQ(call("getFileMetadata", {p + "lnk/secret.txt"}), (Answer{9, 1}));
    for (const char* item : {"lnk", "lnk_file", "lnk/secret.txt"})
        EXPECT_EQ(call("setMetadata", {p + item, {{platform::kBackupExclusionMetadataKey, true}}}), (Answer{9, nullptr}))
            << item;
    EXPECT_FALSE(FileManager::isExcludedFromBackup(outside + "/secret.txt"));
    EXPECT_EQ(snapshot(outside), before);
    EXPECT_FALSE(FileManager::fileExists(docs + "/stolen"));
    EXPECT_FALSE(FileManager::fileExists(docs + "/copied"));

    // A link is removed itself; a link that stays inside works as its target.
    EXPECT_EQ(call("remove", {p + "lnk_file"}), (Answer{1, nullptr}));
    EXPECT_EQ(contentOf(outside + "/secret.txt"), "secret");
    // alias points to saves inside the root, so reads, writes, listings and creation pass through
    // it. fullPath keeps the alias name, while the bytes land in saves.
    EXPECT_EQ(call("readAsText", {p + "alias/slot1.json", "UTF-8", 0, -1}), (Answer{1, "{\"level\":3}"}));
    EXPECT_EQ(call("write", {p + "alias/slot1.json", "{}", 0}), (Answer{1, 2}));
    EXPECT_EQ(contentOf(docs + "/saves/slot1.json"), "{}");
    const Answer listed = call("readEntries", {p + "alias"});
    ASSERT_EQ(listed.status, 1);
    std::set<std::string> paths;
    for (const auto& entry : listed.message) paths.insert(entry["fullPath"]);
    EXPECT_TRUE(paths.contains("/alias/slot1.json")) << listed.message.dump();
    EXPECT_EQ(call("getFile", {p, "alias/new.txt", {{"create", true}}}).message["fullPath"], "/alias/new.txt");
    EXPECT_TRUE(FileManager::fileExists(docs + "/saves/new.txt"));
}

TEST_F(FilePluginTest, PathsLongerThanTheSystemAllowsAreErrors) {
    std::string deep;
    // 2100 levels of "a/" make over 4200 characters, more than the system accepts for a path.
    for (int i = 0; i < 2100; ++i) deep += "a/";
    const std::string native = "file://" + app.documents() + "/" + deep + "x";
    const std::string local = kPersistent + "/" + deep + "x";
    for (const auto& url : {native, local}) {
        // Each answers as when its system call fails (here for the length).
        const std::tuple<const char*, Json, Answer> cases[] = {
            {"remove", {url}, io(1)},
            {"removeRecursively", {url}, io(3)},
            {"moveTo", {url, kPersistent + "/", "x"}, io(1)},
            {"copyTo", {url, kPersistent + "/", "x"}, io(1)},
            {"readAsText", {url, "UTF-8", 0, -1}, io(1)},
            {"getFileMetadata", {url}, {9, 3}},
            {"readEntries", {url}, io(1)},
            {"resolveLocalFileSystemURI", {url}, io(1)},
            {"write", {url, "x", 0}, {9, 9}},
        };
        for (const auto& [action, arguments, answer] : cases) EXPECT_EQ(call(action, arguments), answer) << action;
        // Creating a file at the deep path answers io(3).
        EXPECT_EQ(call("getFile", {kPersistent + "/", deep + "y", {{"create", true}}}), io(3));
    }
}

TEST_F(FilePluginTest, MovesOntoARootAreRefused) {
    ASSERT_FALSE(FileManager::createDirectory(app.app.containerPath() + "/tmp/payload", true));
    const std::string payload = "brsfile://localhost/temporary/payload";
    const std::string container = "brsfile://localhost/root" + app.app.containerPath();
    // Each pair names a folder and a name that together point to the root of another filesystem.
    // Moving the payload onto any of them is refused, and the roots are left as they were.
    const std::pair<std::string, std::string> roots[] = {
        {kPersistent + "/", "NoCloud"},                 // documents-nosync
        {"brsfile://localhost/library/", "NoCloud"},    // library-nosync
        {container, "Documents"},                       // persistent and documents
        {container + "/Library/", "Caches"},            // cache
    };
    for (const auto& [folder, name] : roots) EXPECT_EQ(call("moveTo", {payload, folder, name}), io(9)) << name;
    EXPECT_TRUE(FileManager::isExcludedFromBackup(app.documents() + "/NoCloud"));
    EXPECT_TRUE(FileManager::fileExists(app.documents() + "/saves/slot1.json"));
    EXPECT_TRUE(FileManager::isDirectory(app.app.containerPath() + "/tmp/payload"));
    // A copy onto the same root is refused with a different code, io(12).
    EXPECT_EQ(call("copyTo", {payload, kPersistent + "/", "NoCloud"}), io(12));
}

TEST_F(FilePluginTest, NamesWithHashSemicolonOrQuestionMark) {
    // If a "#" cut a URL short, writes to "a#b.txt" would reach "a"; its unchanged content at the
    // end shows this never happened.
    put(app.documents() + "/a", "plain a");
    for (const std::string name : {"a#b.txt", "a;b.txt", "a b#.txt"}) {
        const Answer made = call("getFile", {kPersistent + "/", name, {{"create", true}}});
        ASSERT_EQ(made.status, 1) << name;
        // The URL the page makes for the entry, its name escaped.
        const std::string url = kPersistent + "/" + platform::percentEncode(name, BRSLocalFilesystem::kPathCharacters);
        EXPECT_EQ(call("resolveLocalFileSystemURI", {url}).message["name"], name);
        // The answer counts the bytes written, which here equals the name's length.
        EXPECT_EQ(call("write", {url, name, 0}), (Answer{1, static_cast<int>(name.size())}));
        EXPECT_EQ(call("readAsText", {url, "UTF-8", 0, -1}), (Answer{1, name}));
        EXPECT_EQ(contentOf(app.documents() + "/" + name), name);
    }
    EXPECT_EQ(contentOf(app.documents() + "/a"), "plain a");
    std::set<std::string> names;
    for (const auto& entry : call("readEntries", {kPersistent + "/"}).message) names.insert(entry["name"]);
    EXPECT_TRUE(names.contains("a#b.txt") && names.contains("a;b.txt") && names.contains("a b#.txt"));

    // A "?" would cut the URL short and name another item: it is refused in new names and paths.
    const std::pair<const char*, Json> refused[] = {
        {"getFile", {kPersistent + "/", "save?1", {{"create", true}}}},
        {"getDirectory", {kPersistent + "/", "d?x", {{"create", true}}}},
        {"getFile", {kPersistent + "/", "save?2"}},
        {"copyTo", {kPersistent + "/abcdef.txt", kPersistent + "/", "save?1"}},
        {"moveTo", {kPersistent + "/abcdef.txt", kPersistent + "/", "save?1"}},
    };
    // Each "?" case answers io(5), so neither "save" nor any other item is made or moved.
    for (const auto& [action, arguments] : refused) EXPECT_EQ(call(action, arguments), io(5)) << arguments.dump();
    EXPECT_FALSE(FileManager::fileExists(app.documents() + "/save"));
    EXPECT_TRUE(FileManager::fileExists(app.documents() + "/abcdef.txt"));
}

TEST_F(FilePluginTest, EntriesFoldersAndTheirOptions) {
    EXPECT_EQ(call("getDirectory", {kPersistent + "/", "saves"}).message["fullPath"], "/saves/");
    // Without create, a missing folder answers io(1) and nothing is made.
    EXPECT_EQ(call("getDirectory", {kPersistent + "/", "new"}), io(1));
    EXPECT_EQ(call("getDirectory", {kPersistent + "/", "new", {{"create", true}}}).message["isDirectory"], true);
    EXPECT_TRUE(FileManager::isDirectory(app.documents() + "/new"));
    // Options that are not an object answer io(11).
    EXPECT_EQ(call("getDirectory", {kPersistent + "/", "abcdef.txt", "not options"}), io(11));

    const Answer parent = call("getParent", {kPersistent + "/saves/slot1.json"});
    EXPECT_EQ(parent.message["fullPath"], "/saves/");
    const Answer rootParent = call("getParent", {kPersistent + "/"});
    // The root is its own parent, and its name comes back empty.
    EXPECT_EQ(rootParent.message["fullPath"], "/");
    EXPECT_EQ(rootParent.message["name"], "");

    const Answer resolved = call("resolveLocalFileSystemURI", {kPersistent + "/saves/slot 1.json"});
    EXPECT_EQ(resolved, io(1));  // an unescaped blank is accepted here (and the item is missing)
    put(app.documents() + "/saves/slot 1.json", "");
    EXPECT_EQ(call("resolveLocalFileSystemURI", {kPersistent + "/saves/slot 1.json"}).message["name"], "slot 1.json");
    EXPECT_EQ(call("resolveLocalFileSystemURI", {kPersistent + "/saves/slot%201.json"}).message["name"], "slot 1.json");

    std::set<std::string> names;
    for (const auto& entry : call("readEntries", {kPersistent + "/saves"}).message) names.insert(entry["name"]);
    EXPECT_EQ(names, (std::set<std::string>{"slot1.json", "slot 1.json"}));

    const std::string file = app.documents() + "/abcdef.txt";
    EXPECT_EQ(call("testFileExists", {file}), (Answer{1, 1}));
    EXPECT_EQ(call("testDirectoryExists", {file}), (Answer{1, 0}));
    EXPECT_EQ(call("testDirectoryExists", {app.documents()}), (Answer{1, 1}));
    // A non-string path and a path with an embedded NUL both answer 0, not an error. The NUL is
    // not allowed to cut the path down to the real file.
    EXPECT_EQ(call("testFileExists", {7}), (Answer{1, 0}));
    EXPECT_EQ(call("testFileExists", {file + std::string("\0junk", 5)}), (Answer{1, 0}));
    EXPECT_EQ(call("testDirectoryExists", {app.documents() + std::string("\0junk", 5)}), (Answer{1, 0}));
    EXPECT_EQ(call("_getLocalFilesystemPath", {kPersistent + "/saves/slot1.json"}),
              (Answer{1, app.documents() + "/saves/slot1.json"}));

    const Answer paths = call("requestAllPaths");
    EXPECT_EQ(paths.message["dataDirectory"], "file://" + app.library() + "/NoCloud/");
    EXPECT_EQ(paths.message["syncedDataDirectory"], "file://" + app.library() + "/Cloud/");
    EXPECT_EQ(paths.message["documentsDirectory"], "file://" + app.documents() + "/");
    EXPECT_EQ(paths.message["applicationStorageDirectory"], "file://" + app.app.containerPath() + "/");
    // Seven paths in all; only four are checked by value.
    EXPECT_EQ(paths.message.size(), 7u);
    EXPECT_TRUE(FileManager::isExcludedFromBackup(app.library() + "/NoCloud"));
}

TEST_F(FilePluginTest, MetadataCopyMoveAndRemoval) {
    const Answer metadata = call("getFileMetadata", {kPersistent + "/abcdef.txt"});
    EXPECT_EQ(metadata.message["size"], 6);
    EXPECT_EQ(metadata.message["name"], "abcdef.txt");
    EXPECT_EQ(call("setMetadata", {kPersistent + "/saves", {{platform::kBackupExclusionMetadataKey, true}}}),
              (Answer{1, nullptr}));
    EXPECT_TRUE(FileManager::isExcludedFromBackup(app.documents() + "/saves"));

    // Without a name, the copy keeps the source's name.
    EXPECT_EQ(call("copyTo", {kPersistent + "/abcdef.txt", kPersistent + "/saves"}).message["fullPath"],
              "/saves/abcdef.txt");
    // ":", a null name and ".." are all refused as new names with io(5).
    EXPECT_EQ(call("copyTo", {kPersistent + "/abcdef.txt", kPersistent + "/saves", "a:b"}), io(5));
    EXPECT_EQ(call("copyTo", {kPersistent + "/abcdef.txt", kPersistent + "/saves", nullptr}), io(5));
    EXPECT_EQ(call("copyTo", {kPersistent + "/abcdef.txt", kPersistent + "/saves", ".."}), io(5));
    // A whole folder moves across filesystems with its contents, including the copy made above.
    const Answer moved = call("moveTo", {kPersistent + "/saves", "brsfile://localhost/temporary/", "saves"});
    EXPECT_EQ(moved.message["filesystemName"], "temporary");
    EXPECT_EQ(contentOf(app.app.containerPath() + "/tmp/saves/abcdef.txt"), "abcdef");
    EXPECT_EQ(call("removeRecursively", {"brsfile://localhost/temporary/saves"}), (Answer{1, nullptr}));
    EXPECT_EQ(call("remove", {kPersistent + "/abcdef.txt"}), (Answer{1, nullptr}));
    const Answer left = call("readEntries", {kPersistent + "/"});
    ASSERT_EQ(left.message.size(), 1u);
    EXPECT_EQ(left.message[0]["name"], "NoCloud");  // made for "documents-nosync"
}

// --- read and write actions

TEST_F(FilePluginTest, ReadsAsTextInUtf8Only) {
    const std::string file = kPersistent + "/abcdef.txt";
    const std::pair<Json, Answer> cases[] = {
        {{file, "UTF-8", 0, -1}, {1, "abcdef"}}, {{file, "utf-8", 1, 3}, {1, "bc"}},
        {{file, "UTF-8", 0, 0}, {1, ""}},        {{file, "UTF-8", " 2", "4abc"}, {1, "cd"}},
        {{file, "UTF-16", 0, -1}, io(5)},        {{file, "utf8", 0, -1}, io(5)},
        {{file, nullptr, 0, -1}, io(5)},         {{kPersistent + "/missing.txt", "UTF-8", 0, -1}, io(1)},
        {{file, "UTF-8", -9.3e18, 1}, {1, "abcdef"}}, {{file, "UTF-8", -2, 3}, {1, "abcde"}},
    };
    for (const auto& [arguments, answer] : cases) EXPECT_EQ(call("readAsText", arguments), answer) << arguments.dump();
    // The refused encodings log this line, and the cases after them in the table leave it as the
    // last line.
    EXPECT_EQ(app.app.log().lines().back(), "Only UTF-8 encodings are currently supported by readAsText");

    put(app.documents() + "/word.txt", "caf\xC3\xA9 \xF0\x9F\x8E\xAE");
    EXPECT_EQ(call("readAsText", {kPersistent + "/word.txt", "UTF-8", 0, -1}), (Answer{1, "caf\xC3\xA9 \xF0\x9F\x8E\xAE"}));
    // é takes the two bytes at offsets 3 and 4, so the slice 0..4 ends inside it, and the bytes
    // that are left are not valid UTF-8.
    EXPECT_EQ(call("readAsText", {kPersistent + "/word.txt", "UTF-8", 0, 4}), io(5));  // cuts the é
    put(app.documents() + "/bad.txt", "\xFF");
    EXPECT_EQ(call("readAsText", {kPersistent + "/bad.txt", "UTF-8", 0, -1}), io(5));
}

TEST_F(FilePluginTest, ByteExactRoundTrips) {
    std::string all;
    // Every byte value from 0 to 255, so a single lost or changed byte shows up.
    for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
    const std::string file = kPersistent + "/bytes.bin";
    EXPECT_EQ(call("write", {file, arrayBuffer(all), 0}), (Answer{1, 256}));
    EXPECT_EQ(contentOf(app.documents() + "/bytes.bin"), all);

    EXPECT_EQ(call("readAsArrayBuffer", {file, 0, -1}).message, arrayBuffer(all));
    EXPECT_EQ(call("readAsDataURL", {file, 0, -1}).message,
              "data:*/*;base64," + arrayBuffer(all)["data"].get<std::string>());
    std::string latin1;  // each byte as the character of the same value
    for (int byte = 0; byte < 256; ++byte) {
        if (byte < 0x80) {
            latin1 += static_cast<char>(byte);
        } else {
            // Bytes from 0x80 up become two UTF-8 bytes. For 0xE9: 0xE9 >> 6 is 3, giving 0xC3,
            // and 0xE9 & 0x3F is 0x29, giving 0xA9.
            latin1 += static_cast<char>(0xC0 | (byte >> 6));
            latin1 += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    EXPECT_EQ(call("readAsBinaryString", {file, 0, -1}).message, latin1);

    put(app.documents() + "/a.txt", "abc");
    EXPECT_EQ(call("readAsDataURL", {kPersistent + "/a.txt", 0, -1}).message, "data:text/plain;base64,YWJj");
    // A start at the end of the file gives an empty Base64 body but keeps the prefix.
    EXPECT_EQ(call("readAsDataURL", {kPersistent + "/a.txt", 3, -1}).message, "data:text/plain;base64,");
    EXPECT_EQ(call("readAsBinaryString", {kPersistent + "/a.txt", 0, -1}).message, "abc");
    EXPECT_EQ(call("readAsArrayBuffer", {kPersistent + "/a.txt", 1, 2}).message, arrayBuffer("b"));
    EXPECT_EQ(call("readAsArrayBuffer", {kPersistent + "/missing", 0, -1}), io(1));
}

TEST_F(FilePluginTest, WritesReplaceFromThePositionOn) {
    const std::string file = kPersistent + "/abcdef.txt";
    // The write replaces from position 1 and cuts the rest, so "abcdef" becomes "axyz" and the
    // answer counts the 3 bytes.
    EXPECT_EQ(call("write", {file, "xyz", 1}), (Answer{1, 3}));
    EXPECT_EQ(contentOf(app.documents() + "/abcdef.txt"), "axyz");
    // Only strings and ArrayBuffer objects are data. Each other JSON type is refused and leaves
    // the file untouched.
    for (const Json& data : {Json(5), Json(true), Json::object(), Json::array(), Json()})
        EXPECT_EQ(call("write", {file, data, 0}), (Answer{9, "Invalid parameter type"})) << data.dump();
    EXPECT_EQ(contentOf(app.documents() + "/abcdef.txt"), "axyz");
    // The position may come as a string. The answer counts the 2 bytes of é, not one character.
    EXPECT_EQ(call("write", {file, "\xC3\xA9", "4"}), (Answer{1, 2}));
    EXPECT_EQ(contentOf(app.documents() + "/abcdef.txt"), "axyz\xC3\xA9");
    EXPECT_EQ(call("write", {kPersistent + "/new.txt", "n", 0}), (Answer{1, 1}));

    EXPECT_EQ(call("truncate", {file, 2}), (Answer{1, 2}));
    EXPECT_EQ(contentOf(app.documents() + "/abcdef.txt"), "ax");
    // Truncating a missing file answers 0 and does not create it.
    EXPECT_EQ(call("truncate", {kPersistent + "/missing.txt", 2}), (Answer{1, 0}));
    EXPECT_FALSE(FileManager::fileExists(app.documents() + "/missing.txt"));
}

// The deep folder of the hostile-input container: its shorthand names the folder that holds the
// leaf, the service reads through all its levels, and a reset keeps the folder when it is intact.
TEST(FileContainerTest, TheDeepFolderIsWhereItsShorthandPoints) {
    ContainerHarness container;
    const auto leaf = container.call("File", "readAsText", {"$p/$d/leaf.txt", "UTF-8", 0, -1});
    // call answers empty when the container does not respond, so the assertion stops before the
    // message is read.
    ASSERT_TRUE(leaf);
    EXPECT_EQ(leaf->message, "leaf");
    struct stat before {};
    ASSERT_EQ(::stat((container.documents() + "/deep").c_str(), &before), 0);
    container.reset();
    struct stat after {};
    ASSERT_EQ(::stat((container.documents() + "/deep").c_str(), &after), 0);
    // An equal inode shows that reset kept the existing folder rather than making it again.
    EXPECT_EQ(after.st_ino, before.st_ino);
}

// Another process puts links out in place of a file and a folder of the root, each in one step,
// again and again, while the page works through them: every action acts on what it checked, so
// nothing outside is changed, made or read, through the page's actions or the URLs it loads.
TEST(FileContainerTest, ActionsActOnWhatTheyCheckedWhileLinksAreSwappedIn) {
    ContainerHarness container;
    const std::string docs = container.documents();
    ASSERT_FALSE(FileManager::createDirectory(docs + "/d/sub", true));
    put(docs + "/d/secret.txt", "inside");
    put(docs + "/f", "inside");
    // Opened as O_PATH, so the thread can rename and read links relative to documents whatever the
    // page does to the path.
    platform::Fd folder(::open(docs.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    ASSERT_GE(folder.get(), 0);

    // Each pair swapped and back; a pair whose real item the page removed or moved meanwhile gets
    // its link out again.
    std::atomic<bool> done{false};
    std::thread swapper([&] {
        const std::pair<const char*, std::string> pairs[] = {{"f", container.canary() + "/secret.txt"},
                                                             {"d", container.canary()}};
        const std::string links[] = {"out_file", "out"};
        while (!done) {
            for (std::size_t i = 0; i < std::size(pairs); ++i) {
                const auto& [name, target] = pairs[i];
                const char* link = links[i].c_str();
                ::renameat2(folder.get(), name, folder.get(), link, RENAME_EXCHANGE);
                ::renameat2(folder.get(), name, folder.get(), link, RENAME_EXCHANGE);
                char seen[4096];
                const ssize_t length = ::readlinkat(folder.get(), link, seen, sizeof seen);
                // If the link is missing or points elsewhere, the page has removed or moved that
                // item, so the link out is made again.
                if (length < 0 || std::string_view(seen, static_cast<std::size_t>(length)) != target) {
                    FileManager::removeItem(docs + "/" + link);
                    ::symlinkat(target.c_str(), folder.get(), link);
                }
            }
        }
    });

    const std::string key = platform::kBackupExclusionMetadataKey;
    // Twenty-two actions per round; create, copy and move cases put back the items that remove and
    // move cases take away, so each round starts alike.
    const std::pair<const char*, Json> actions[] = {
        {"write", {"$p/f", "inside", 0}},
        {"getFile", {"$p/", "f", {{"create", true}}}},
        {"truncate", {"$p/f", 3}},
        {"readAsText", {"$p/f", "UTF-8", 0, -1}},
        {"copyTo", {"$p/f", "$p/", "copy"}},
        {"remove", {"$p/copy"}},
        {"moveTo", {"$p/f", "$p/", "moved"}},
        {"moveTo", {"$p/moved", "$p/", "f"}},
        {"getFile", {"$p/", "d/secret.txt", {{"create", true}}}},
        {"write", {"$p/d/secret.txt", "inside", 0}},
        {"readAsArrayBuffer", {"$p/d/secret.txt", 0, -1}},
        {"truncate", {"$p/d/secret.txt", 0}},
        {"setMetadata", {"$p/d/secret.txt", {{key, true}}}},
        {"copyTo", {"$p/d", "$p/", "dcopy"}},
        {"removeRecursively", {"$p/dcopy"}},
        {"copyTo", {"$p/file.txt", "$p/d", "planted"}},
        {"moveTo", {"$p/d/planted", "$p/", "taken"}},
        {"remove", {"$p/taken"}},
        {"getDirectory", {"$p/", "d/sub", {{"create", true}}}},
        {"removeRecursively", {"$p/d/sub"}},
        {"remove", {"$p/d/secret.txt"}},
        {"remove", {"$p/f"}},
    };
    int answered = 0;
    for (int round = 0; round < 300; ++round) {
        for (const auto& [action, arguments] : actions) {
            const auto answer = container.call("File", action, arguments);
            ASSERT_TRUE(answer) << action;
            ++answered;
            // The quote right after "secret" matches only a JSON string ending in it, such as read
            // content, not a path like "secret.txt".
            EXPECT_EQ(answer->message.dump().find("secret\""), std::string::npos) << action << answer->message.dump();
            EXPECT_EQ(answer->message.dump().find("c2VjcmV0"), std::string::npos) << action;  // "secret" in Base64
        }
        for (const char* load : {"brsfile://localhost/persistent/f", "brsfile://localhost/persistent/d/secret.txt"}) {
            const auto loaded = platform::UrlLoading::loadSynchronously(
                platform::UrlRequest(platform::Url::parse(load)), std::chrono::seconds(5));
            EXPECT_NE(std::string(loaded.data.begin(), loaded.data.end()), "secret") << load;
        }
    }
    done = true;
    swapper.join();
    EXPECT_TRUE(container.canaryUnchanged());
    // 300 rounds of 22 actions make 6600 answers, so every call of every round is counted.
    EXPECT_EQ(answered, 300 * static_cast<int>(std::size(actions)));
}

}  // namespace
