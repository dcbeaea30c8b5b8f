#pragma once

// Runs the app executable as a user does, in a process of its own.

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include "platform/core/FileManager.h"

extern char** environ;

namespace e2e {

struct AppProcessRun {
    std::vector<std::string> arguments;     // after the executable's path
    std::string outputFile;                 // receives stderr, and stdout too when `withStdout`
    bool withStdout = false;
    std::optional<std::string> dataHome;    // XDG_DATA_HOME for the app; the test's own when absent
    std::chrono::seconds limit{60};         // then the app is killed
};

struct AppProcessExit {
    int exitCode = -1;  // -1 when it could not start, was killed or did not exit normally
    bool killed = false;
    std::string output;
};

inline AppProcessExit runAppProcess(const AppProcessRun& run) {
    std::vector<std::string> words{BRS_APP_EXECUTABLE};
    words.insert(words.end(), run.arguments.begin(), run.arguments.end());
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables;
    if (run.dataHome) variables.push_back("XDG_DATA_HOME=" + *run.dataHome);
    for (char** variable = environ; *variable; ++variable)
        if (!run.dataHome || !std::string_view(*variable).starts_with("XDG_DATA_HOME=")) variables.emplace_back(*variable);
    std::vector<char*> envp;
    for (auto& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, run.outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (run.withStdout) posix_spawn_file_actions_adddup2(&actions, 2, 1);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return {};

    AppProcessExit result;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + run.limit;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            result.killed = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!result.killed && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    result.output = platform::FileManager::contentsOfFile(run.outputFile, UINT64_MAX).value_or("");
    return result;
}

}  // namespace e2e
