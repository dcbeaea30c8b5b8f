#pragma once

#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/AppContainer.h"
#include "platform/core/Process.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Url.h"
#include "tests/support/platform/TempFolder.h"

// Each case starts from a clean process with its own app container (the user defaults live there).
class WebTestFixture : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = makeTemporaryFolder();
        platform::AppContainer::setCurrent(std::make_shared<platform::AppContainer>(home_));
    }

    void TearDown() override {
        platform::resetProcessState();  // before the container goes
        removeFolder(home_);
    }

    static void run() { platform::RunLoop::main().runUntilIdle(); }

    static platform::Url url(const std::string& text) { return *platform::Url::parse(text); }

    // Appends "|" to `log` on each of the next `count` run-loop turns, so a log shows which
    // reports shared a turn.
    static void markTurns(std::vector<std::string>& log, int count) {
        if (count == 0) return;
        platform::RunLoop::main().post([&log, count] {
            log.push_back("|");
            markTurns(log, count - 1);
        });
    }

private:
    std::string home_;
};
