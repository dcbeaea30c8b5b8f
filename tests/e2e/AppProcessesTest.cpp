// The engine's processes that the app itself starts, counted while it shows the template page: one
// network process for the game's web view of either kind, so that no two of them share a data
// folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <string>
#include <sys/wait.h>
#include <thread>

#include "platform/core/FileManager.h"
#include "tests/e2e/AppProcess.h"
#include "tests/e2e/E2eApp.h"
#include "tests/support/platform/TempFolder.h"

namespace {

constexpr const char* kReadyLine = "The game page is ready.";
constexpr auto kStartLimit = std::chrono::seconds(60);

// The template bundle, on the newer web view kind when `newer`.
std::string templateBundle(const TempFolder& folder, bool newer) {
    const std::string bundle = folder / (newer ? "newer" : "older");
    std::string config = e2e::readSourceFile("app/config.xml");
    if (newer) {
        const std::string content = "<content src=\"index.html\" />";
        config.replace(config.find(content), content.size(),
                       content + "<preference name=\"BriselWebViewEngine\" value=\"BRSWKWebViewEngine\" />");
    }
    writeFile(bundle + "/config.xml", config);
    writeFile(bundle + "/Info.plist", e2e::readSourceFile("app/Info.plist"));
    writeFile(bundle + "/www/index.html", e2e::readSourceFile("app/www/index.html"));
    writeFile(bundle + "/www/brisel.js", e2e::readSourceFile("app/www/brisel.js"));
    return bundle;
}

// Runs the app until its page is ready and gives the number of network processes it started then
// (-1 when the page was not ready in time); the app is stopped before this returns.
int networkProcessesAtReady(const std::string& bundle, const std::string& home, const std::string& output) {
    e2e::AppProcessRun run;
    run.arguments = {"--bundle", bundle, "--home", home};
    run.outputFile = output;
    const pid_t pid = e2e::startAppProcess(run);
    if (pid < 0) return -1;
    bool ready = false;
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    int status = 0;
    while (!ready && std::chrono::steady_clock::now() < deadline && ::waitpid(pid, &status, WNOHANG) == 0) {
        ready = platform::FileManager::contentsOfFile(output, UINT64_MAX).value_or("").find(kReadyLine) != std::string::npos;
        if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const auto children = e2e::childProcessNames(pid);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    if (!ready) return -1;
    return static_cast<int>(std::count(children.begin(), children.end(), "WebKitNetworkPr"));
}

TEST(AppProcessesTest, EachKindStartsOneNetworkProcessForItsPage) {
    if (auto why = e2e::whyNoEngine(); !why.empty()) GTEST_SKIP() << why;
    TempFolder folder;
    for (const bool newer : {false, true}) {
        SCOPED_TRACE(newer ? "newer kind" : "older kind");
        const std::string bundle = templateBundle(folder, newer);
        const std::string home = folder / (newer ? "newer-home" : "older-home");
        // The first launch reads the engine's user agent from a throw-away older web view; on the
        // newer kind that view's context has a network process of its own. The user agent is kept,
        // so later launches make no such view.
        EXPECT_EQ(networkProcessesAtReady(bundle, home, folder / "first.log"), newer ? 2 : 1)
            << platform::FileManager::contentsOfFile(folder / "first.log", UINT64_MAX).value_or("");
        if (!newer) continue;  // the older kind's view shares its context with the game's
        EXPECT_EQ(networkProcessesAtReady(bundle, home, folder / "second.log"), 1)
            << platform::FileManager::contentsOfFile(folder / "second.log", UINT64_MAX).value_or("");
    }
}

}  // namespace
