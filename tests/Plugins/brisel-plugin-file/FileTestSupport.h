#pragma once

#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "Plugins/brisel-plugin-file/BRSFilesystemURL.h"
#include "Plugins/brisel-plugin-file/BRSLocalFilesystem.h"
#include "platform/core/FileManager.h"
#include "platform/core/Json.h"
#include "shell/BRSPluginResult.h"
#include "tests/support/platform/TempFolder.h"

namespace filetest {

// A result as the page sees it: the status and the message (null when there is none).
struct Answer {
    int status = 0;
    platform::Json message;
    bool operator==(const Answer&) const = default;
};

// As gtest shows it: "status/message".
inline void PrintTo(const Answer& answer, std::ostream* out) { *out << answer.status << "/" << answer.message.dump(); }

inline Answer answerOf(const BRSPluginResult::Ptr& result) {
    return {result->status(), result->message().value_or(nullptr)};
}

inline Answer io(int error) { return {6, error}; }

inline std::string contentOf(const std::string& path) {
    return platform::FileManager::contentsOfFile(path, UINT64_MAX).value_or("");
}

inline void put(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

inline BRSFilesystemURL url(const std::string& text) { return BRSFilesystemURL::fileSystemURLWithString(text); }

}  // namespace filetest

#include <functional>

#include "Plugins/brisel-plugin-file/BRSFile.h"
#include "platform/core/RunLoop.h"
#include "platform/photos/PhotoLibrary.h"
#include "tests/support/BridgedApp.h"

namespace filetest {

// The app with the file plugin started at launch and the bridge page behind its web view.
struct FileApp : BridgedApp {
    std::shared_ptr<BRSFile> plugin;

    FileApp& launch(const std::function<void(AppHarness&)>& configure = {}) {
        app.registerClass<BRSFile>("BRSFile").feature("File", "BRSFile", true);
        if (configure) configure(app);
        BridgedApp::launch(false);
        plugin = BRSFile::sharedInstance();
        runUntilIdle();
        return *this;
    }

    std::string documents() const { return app.containerPath() + "/Documents"; }
    std::string library() const { return app.containerPath() + "/Library"; }

    // Sends the command and waits (bounded) for its answer, through background work and the
    // photo library's thread.
    Answer call(const std::string& action, platform::Json arguments = platform::Json::array()) {
        const std::string id = bridge.exec("File", action, std::move(arguments));
        for (int round = 0; round < 50 && !bridge.answer(id); ++round) {
            app.runUntilIdle();
            platform::waitForGlobalQueue();
            platform::PhotoLibrary::waitUntilIdle();
            app.runUntilIdle();
        }
        const auto answer = bridge.answer(id);
        if (!answer) return {-1, "no answer"};
        return {answer->status, answer->message};
    }
};

}  // namespace filetest
