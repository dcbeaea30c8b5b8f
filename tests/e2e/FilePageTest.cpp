// A game page keeps its saves through the file service: the app itself on the real engine, run
// twice on the same home folder.
#include <chrono>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/FileManager.h"
#include "tests/e2e/AppProcess.h"
#include "tests/e2e/E2eApp.h"

namespace {

using platform::Json;

// Runs the app on the bundle and home folder until it ends by itself (--exit-after), and gives
// what it wrote on stdout and stderr; nullopt when it had to be stopped.
std::optional<std::string> runApp(const std::string& bundle, const std::string& home, const std::string& output,
                                  int seconds) {
    e2e::AppProcessRun run;
    run.arguments = {"--bundle", bundle, "--home", home, "--exit-after", std::to_string(seconds)};
    run.outputFile = output;
    run.withStdout = true;
    run.limit = std::chrono::seconds(seconds + 30);
    auto result = e2e::runAppProcess(run);
    if (result.killed) return std::nullopt;
    return std::move(result.output);
}

// The JSON the page reported after `marker`, or null.
Json reported(const std::string& output, const std::string& marker) {
    const auto at = output.find(marker);
    if (at == std::string::npos) return nullptr;
    const auto end = output.find('\n', at);
    return platform::parseJson(output.substr(at + marker.size(), end - at - marker.size())).value_or(nullptr);
}

TEST(FilePageTest, SavesSurviveARestartAndTemporaryFilesDoNot) {
    if (auto why = e2e::whyNoEngine(); !why.empty()) GTEST_SKIP() << why;
    const std::string root = makeTemporaryFolder();
    const std::string bundle = root + "/bundle", home = root + "/home";
    writeFile(bundle + "/config.xml", e2e::readSourceFile("app/config.xml"));
    writeFile(bundle + "/Info.plist", e2e::readSourceFile("app/Info.plist"));
    writeFile(bundle + "/www/brisel.js", e2e::readSourceFile("app/www/brisel.js"));
    writeFile(bundle + "/www/index.html", e2e::readSourceFile("tests/e2e/file-page/index.html"));

    const auto first = runApp(bundle, home, root + "/first.log", 20);
    ASSERT_TRUE(first) << "the first run did not end";
    const Json run = reported(*first, "FILES FIRST ");
    ASSERT_TRUE(run.is_object()) << *first;
    EXPECT_EQ(run["fileSystem"], "persistent");
    EXPECT_EQ(run["folder"], "/saves/");
    EXPECT_EQ(run["written"], 25);
    EXPECT_EQ(run["text"], "{\"level\":3,\"name\":\"Zo\xC3\xA9\"}");
    EXPECT_EQ(run["bytesOk"], true);
    EXPECT_EQ(run["dataUrl"], "data:application/json;base64,eyJsZXZlbCI6MywibmFtZSI6Ilpvw6kifQ==");
    EXPECT_EQ(run["binaryString"], Json({250, 251, 252, 253, 254, 255}));
    EXPECT_EQ(run["entries"], Json({"bytes.bin", "slot1.json"}));
    EXPECT_EQ(run["size"], 25);
    EXPECT_EQ(run["moved"], "temporary/moved.json");
    EXPECT_EQ(run["movedText"], run["text"]);
    EXPECT_EQ(run["removedError"], 1);
    EXPECT_EQ(run["rootRemoval"], 6);
    EXPECT_EQ(run["picture"], "3x2");  // the older web view shows it from its brsfile URL
    EXPECT_EQ(platform::FileManager::contentsOfFile(home + "/Documents/saves/slot1.json", UINT64_MAX).value_or(""),
              run["text"].get<std::string>());

    const auto second = runApp(bundle, home, root + "/second.log", 15);
    ASSERT_TRUE(second) << "the second run did not end";
    const Json again = reported(*second, "FILES SECOND ");
    ASSERT_TRUE(again.is_object()) << *second;
    EXPECT_EQ(again["save"], run["text"]);
    EXPECT_EQ(again["temporaryError"], 1);
    EXPECT_EQ(again["picture"], "3x2");
    removeFolder(root);
}

// The canary's content and modification time.
std::string stateOf(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return platform::FileManager::contentsOfFile(path, UINT64_MAX).value_or("missing") + "@" + std::to_string(info.st_mtim.tv_sec) +
           "." + std::to_string(info.st_mtim.tv_nsec);
}

// A page that uses links planted in its container leading out of it, overlong paths and names
// that could name another item, on either web-view kind: it gets the error answers, the app stays
// up, and the file the links point to stays as it was.
void runHostilePage(const std::string& engine) {
    const std::string root = makeTemporaryFolder();
    const std::string bundle = root + "/bundle", home = root + "/home", canary = root + "/canary";
    std::string config = e2e::readSourceFile("app/config.xml");
    if (!engine.empty()) {
        const auto close = config.rfind("</widget>");
        config.insert(close, "<preference name=\"BriselWebViewEngine\" value=\"" + engine + "\"/>\n");
    }
    writeFile(bundle + "/config.xml", config);
    writeFile(bundle + "/Info.plist", e2e::readSourceFile("app/Info.plist"));
    writeFile(bundle + "/www/brisel.js", e2e::readSourceFile("app/www/brisel.js"));
    writeFile(bundle + "/www/index.html", e2e::readSourceFile("tests/e2e/file-page/hostile.html"));
    writeFile(canary + "/secret.txt", "secret");
    writeFile(home + "/Documents/a", "plain a");
    ASSERT_EQ(::symlink(canary.c_str(), (home + "/Documents/lnk").c_str()), 0);
    ASSERT_EQ(::symlink((canary + "/secret.txt").c_str(), (home + "/Documents/lnk_file").c_str()), 0);
    const std::string before = stateOf(canary + "/secret.txt");

    const auto output = runApp(bundle, home, root + "/run.log", 30);
    ASSERT_TRUE(output) << "the run did not end";
    const Json run = reported(*output, "HOSTILE ");
    ASSERT_TRUE(run.is_object()) << *output;
    EXPECT_EQ(run["reads"], Json({1, 1, 1}));
    EXPECT_EQ(run["changes"], Json({2, 2, 2, 2}));
    EXPECT_EQ(run["long"], Json({1, 3, 1, 1, 1, 9}));
    EXPECT_EQ(run["hash"], Json({"/a#b.txt", "a#b.txt", "plain a"}));
    EXPECT_EQ(run["question"], 5);
    EXPECT_EQ(run["ontoRoot"], 9);
    // The older kind serves brsfile URLs (a missing file is a 404 with no type); the newer kind
    // serves none.
    if (engine.empty())
        EXPECT_EQ(run["fetched"], Json({"404 null", "404 null", "404 null", "200 */*"}));
    else
        EXPECT_EQ(run["fetched"], Json({"failed", "failed", "failed", "failed"}));
    EXPECT_EQ(stateOf(canary + "/secret.txt"), before);
    EXPECT_EQ(platform::FileManager::contentsOfFile(home + "/Documents/a#b.txt", UINT64_MAX).value_or(""), "hash");
    EXPECT_FALSE(platform::FileManager::fileExists(canary + "/made.txt"));
    EXPECT_TRUE(platform::FileManager::isExcludedFromBackup(home + "/Documents/NoCloud"));
    removeFolder(root);
}

TEST(FilePageTest, HostilePathsOnTheOlderKind) {
    if (auto why = e2e::whyNoEngine(); !why.empty()) GTEST_SKIP() << why;
    runHostilePage("");
}

TEST(FilePageTest, HostilePathsOnTheNewerKind) {
    if (auto why = e2e::whyNoEngine(); !why.empty()) GTEST_SKIP() << why;
    runHostilePage("BRSWKWebViewEngine");
}

}  // namespace
