/*
 * Checks how BRSPluginResult turns a status and a typed message into the message JSON sent to the
 * page. The first test builds each contract answer through contractResult and compares its status,
 * keep-callback flag and JSON text. The second covers kinds the contract lacks: extreme integers,
 * escaping, an empty multipart and a default-constructed result. The third covers messages JSON
 * cannot carry, which must come out as "null" with exactly one log line each.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "tests/support/BridgeContract.h"
#include "platform/core/Log.h"
#include "shell/BRSPluginResult.h"

using platform::Json;

TEST(BRSPluginResultTest, EveryKindWritesTheContractsMessage) {
    const Json contract = loadBridgeContract();
    ASSERT_TRUE(contract.contains("answers"));
    for (const auto& row : contract["answers"]) {
        auto result = contractResult(row);
        // A null result means the row names a kind that contractResult does not know.
        ASSERT_TRUE(result) << row["name"];
        EXPECT_EQ(result->status(), row["result"]["status"].get<int>()) << row["name"];
        EXPECT_EQ(result->keepCallback(), row["keepCallback"].get<bool>()) << row["name"];
        EXPECT_EQ(result->argumentsAsJSON(), row["messageJson"].get<std::string>()) << row["name"];
    }
}

// The integer cases check exact digits at both ends of their ranges. A default-constructed result
// has no message, so it writes null and reports NoResult.
TEST(BRSPluginResultTest, KindsTheContractDoesNotCover) {
    const struct {
        BRSPluginResult::Ptr result;
        std::string json;
    } cases[] = {
        {BRSPluginResult::resultWithStatusMessageAsNSUInteger(BRSCommandStatusOK, UINT64_MAX), "18446744073709551615"},
        {BRSPluginResult::resultWithStatusMessageAsInt(BRSCommandStatusOK, INT32_MIN), "-2147483648"},
        {BRSPluginResult::resultWithStatusMessageAsBool(BRSCommandStatusOK, false), "false"},
        {BRSPluginResult::resultWithStatusMessageAsString(BRSCommandStatusOK, ""), "\"\""},
        {BRSPluginResult::resultWithStatusMessageAsString(BRSCommandStatusOK, "</script>\n\t\x01"),
         "\"</script>\\n\\t\\u0001\""},
        {BRSPluginResult::resultWithStatusMessageAsMultipart(BRSCommandStatusOK, Json::array()),
         R"({"BRSType":"MultiPart","messages":[]})"},
        {std::make_shared<BRSPluginResult>(), "null"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.result->argumentsAsJSON(), c.json);
    EXPECT_EQ(std::make_shared<BRSPluginResult>()->status(), BRSCommandStatusNoResult);
    EXPECT_FALSE(BRSPluginResult::resultWithStatus(BRSCommandStatusOK)->keepCallback());
}

TEST(BRSPluginResultTest, MessagesJsonCannotHoldAreSentAsNull) {
    // Captures log lines for the whole test, so each case can be checked for exactly the one line
    // it produces.
    platform::LogCapture log;
    const struct {
        BRSPluginResult::Ptr result;
        std::string line;
    } cases[] = {
        {BRSPluginResult::resultWithStatusMessageAsDouble(BRSCommandStatusOK, std::nan("")),
         "NSArray JSONString error: Invalid number value (non-finite) in JSON write"},
        {BRSPluginResult::resultWithStatusMessageAsDouble(BRSCommandStatusOK, -INFINITY),
         "NSArray JSONString error: Invalid number value (non-finite) in JSON write"},
        {BRSPluginResult::resultWithStatusMessageAsArray(BRSCommandStatusOK, Json::array({Json::binary({1})})),
         "NSArray JSONString error: Invalid type in JSON write (byte buffer)"},
        {BRSPluginResult::resultWithStatusMessageAsDictionary(BRSCommandStatusOK, Json{{"b", Json::binary({1})}}),
         "NSArray JSONString error: Invalid type in JSON write (byte buffer)"},
    };
    for (const auto& c : cases) {
        log.clear();
        EXPECT_EQ(c.result->argumentsAsJSON(), "null");
        EXPECT_EQ(log.lines(), std::vector<std::string>{c.line});
    }
    log.clear();
    // Text that is not valid UTF-8 also gives null; only the number of log lines is checked here,
    // not their wording.
    EXPECT_EQ(BRSPluginResult::resultWithStatusMessageAsString(BRSCommandStatusOK, "bad \xFF")->argumentsAsJSON(),
              "null");
    EXPECT_EQ(log.lines().size(), 1u);
}
