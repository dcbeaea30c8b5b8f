// A game page keeps its saves through the file service: the app itself on the real engine, run
// twice on the same home folder.
#include <chrono>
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

}  // namespace
