// The app executable refuses, at once and with a message, a bundle it cannot run, and creates
// nothing anywhere when it does.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include "platform/core/FileManager.h"
#include "platform/core/PropertyList.h"
#include "../platform/core/TempFolder.h"

extern char** environ;

namespace {

struct Outcome {
    int exitCode = -1;
    std::string errorText;
};

// Runs the app with `arguments` and XDG_DATA_HOME set; stops it after 10 seconds.
Outcome runApp(const std::vector<std::string>& arguments, const std::string& dataHome, const std::string& errorFile) {
    std::vector<std::string> words{BRS_APP_EXECUTABLE};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables{"XDG_DATA_HOME=" + dataHome};
    for (char** variable = environ; *variable; ++variable) {
        if (!std::string_view(*variable).starts_with("XDG_DATA_HOME=")) variables.emplace_back(*variable);
    }
    std::vector<char*> envp;
    for (auto& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return {};

    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return {};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, platform::FileManager::contentsOfFile(errorFile).value_or("")};
}

}  // namespace

TEST(AppStartTest, ABundleTheAppCannotRunStopsItAtOnceAndCreatesNothing) {
    TempFolder folder;
    const std::string work = folder / "work";  // every folder the app could touch lies below
    ASSERT_FALSE(platform::FileManager::createDirectory(work + "/data/inner", true));
    const std::string dataHome = work + "/data/inner";
    const std::string errors = folder / "stderr.txt";

    const auto bundle = [&](const std::string& name, const std::optional<std::string>& identifier, bool www) {
        const std::string path = folder / name;
        EXPECT_FALSE(platform::FileManager::createDirectory(path + (www ? "/www" : ""), true));
        platform::Json info = platform::Json::object();
        if (identifier) info["CFBundleIdentifier"] = *identifier;
        EXPECT_FALSE(platform::writePropertyList(path + "/Info.plist", info));
        return path;
    };
    const std::string identifierProblem = "cannot name a folder: use letters, digits";
    struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"--bundle", folder / "missing"}, "brisel: No bundle folder at " + folder / "missing"},
        {{"--bundle", bundle("no-www", "com.example.game", false)}, "has no www/ folder"},
        {{"--bundle", bundle("up", "../..", true)}, "\"../..\" " + identifierProblem},
        {{"--bundle", bundle("slash", "a/b", true), "--home", work + "/home"}, "\"a/b\" " + identifierProblem},
        {{"--bundle", bundle("empty", "", true)}, "\"\" " + identifierProblem},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments[1]);
        const Outcome outcome = runApp(c.arguments, dataHome, errors);
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_NE(outcome.errorText.find(c.message), std::string::npos) << outcome.errorText;
        EXPECT_EQ(platform::FileManager::contentsOfDirectory(work), std::vector<std::string>{"data"});
        EXPECT_EQ(platform::FileManager::contentsOfDirectory(work + "/data"), std::vector<std::string>{"inner"});
        EXPECT_EQ(platform::FileManager::contentsOfDirectory(dataHome), std::vector<std::string>{});
    }
}
