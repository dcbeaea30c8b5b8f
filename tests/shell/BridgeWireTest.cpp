/*
 * Compares the shell's wire constants in BRSBridgeWire with the scripts and channel names stored
 * in the bridge contract, so native code and the page script's tests use the same texts.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/core/Url.h"
#include "shell/BRSBridgeWire.h"
#include "tests/support/BridgeContract.h"

// The shell's wire texts are the ones the page script's tests read from the contract.
TEST(BridgeWireTest, TextsMatchTheContract) {
    const platform::Json scripts = loadBridgeContract()["scripts"];
    ASSERT_TRUE(scripts.is_object());
    using namespace BRSBridgeWire;
    // The contract stores each wrapper as one text with "%@" where the body goes, while the shell
    // keeps a prefix and a suffix; this joins them the contract's way.
    const auto around = [](std::string_view prefix, std::string_view suffix) {
        return std::string(prefix) + "%@" + std::string(suffix);
    };
    EXPECT_EQ(scripts["fetch"].get<std::string>(), kFetchScript);
    EXPECT_EQ(scripts["evalWrapper"].get<std::string>(), around(kWrapperPrefix, kWrapperSuffix));
    EXPECT_EQ(scripts["answerBatch"].get<std::string>(), around(kAnswerBatchPrefix, kAnswerBatchSuffix));
    // The answer script is checked only as a prefix: it must start with kAnswerPrefix followed by
    // the placeholder and a quote.
    EXPECT_EQ(scripts["answer"].get<std::string>().rfind(std::string(kAnswerPrefix) + "%@'", 0), 0u);
    // Passing "%@" for both arguments renders the event script in the contract's template form.
    EXPECT_EQ(scripts["event"].get<std::string>(), documentEventScript("%@", "%@"));

    const platform::Json channels = loadBridgeContract()["channels"];
    ASSERT_TRUE(channels.is_object());
    const auto commandUrl = platform::Url::parse(channels["commandUrl"].get<std::string>());
    ASSERT_TRUE(commandUrl);
    EXPECT_EQ(commandUrl->scheme(), kCommandScheme);
    EXPECT_EQ(channels["messageHandler"].get<std::string>(), kMessageHandlerName);
}
