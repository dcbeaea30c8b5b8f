/*
 * Checks the browser's wire constants against the bridge contract's channel names: the bootstrap
 * creates its frame element under the contract's frame id, and each of the four callback injection
 * templates answers by setting that frame's src to the return scheme followed by a %@ slot that
 * takes the callback id.
 */
#include <gtest/gtest.h>

#include <string>

#include "Plugins/in-app-browser/BRSInAppBrowserWire.h"
#include "tests/support/BridgeContract.h"

// The browser window's return channel is the one the contract names, and every injection that
// answers goes through it.
TEST(BrowserWireTest, ReturnChannelMatchesTheContract) {
    const platform::Json channels = loadBridgeContract()["channels"];
    ASSERT_TRUE(channels.is_object());
    using namespace BRSInAppBrowserWire;
    EXPECT_EQ(channels["browserReturnScheme"].get<std::string>(), kReturnScheme);
    EXPECT_EQ(channels["browserBridgeFrame"].get<std::string>(), kBridgeFrame);

    EXPECT_NE(kBridgeBootstrap.find("e.id='" + std::string(kBridgeFrame) + "'"), std::string_view::npos);
    const std::string answer = std::string(kBridgeFrame) + ".src='" + std::string(kReturnScheme) + "://%@";
    for (const std::string_view withCallback :
         {kScriptCodeWithCallback, kScriptFileWithCallback, kStyleCodeWithCallback, kStyleFileWithCallback}) {
        EXPECT_NE(withCallback.find(answer), std::string_view::npos) << withCallback;
    }
}
