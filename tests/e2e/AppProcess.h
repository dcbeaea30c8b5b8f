#pragma once

// Runs the app executable as a user does, in a process of its own.

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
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
    // When both are given: once the output holds `endMark`, `endApp` is called (once it answers
    // true) with the app's process id to end the app as a user would; the run waits for its exit.
    std::optional<std::string> endMark;
    std::function<bool(pid_t)> endApp;
};

struct AppProcessExit {
    int exitCode = -1;  // -1 when it could not start, was killed or did not exit normally
    bool killed = false;
    std::string output;
};

// Starts the app; its process id, or -1 when it could not start.
inline pid_t startAppProcess(const AppProcessRun& run) {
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
    return spawned == 0 ? pid : -1;
}

// The command names (as the kernel keeps them: at most 15 characters) of the processes whose
// parent is `parent`.
inline std::vector<std::string> childProcessNames(pid_t parent) {
    std::vector<std::string> names;
    for (const auto& entry : platform::FileManager::contentsOfDirectory("/proc").value_or(std::vector<std::string>{})) {
        if (entry.empty() || entry.find_first_not_of("0123456789") != std::string::npos) continue;
        const auto stat = platform::FileManager::contentsOfFile("/proc/" + entry + "/stat", 4096).value_or("");
        const auto nameStart = stat.find('('), nameEnd = stat.rfind(')');
        if (nameStart == std::string::npos || nameEnd == std::string::npos || nameEnd + 2 >= stat.size()) continue;
        // After the name: the state, then the parent's id.
        const auto fields = stat.substr(nameEnd + 2);
        const auto space = fields.find(' ');
        if (space != std::string::npos && std::atol(fields.c_str() + space + 1) == parent)
            names.push_back(stat.substr(nameStart + 1, nameEnd - nameStart - 1));
    }
    return names;
}

inline AppProcessExit runAppProcess(const AppProcessRun& run) {
    const pid_t pid = startAppProcess(run);
    if (pid < 0) return {};

    AppProcessExit result;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + run.limit;
    bool ending = false;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (run.endMark && run.endApp && !ending &&
            platform::FileManager::contentsOfFile(run.outputFile, UINT64_MAX).value_or("").find(*run.endMark) !=
                std::string::npos)
            ending = run.endApp(pid);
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
