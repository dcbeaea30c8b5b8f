/*
 * Checks how BRSInvokedUrlCommand reads the command array the page sends: its callback id, class
 * name, method name and argument list. It also covers what the reader does with malformed input,
 * with byte-buffer markers and with copies. Each test drives a table of cases through the public
 * readers and tags every expectation with the case, so one run reports every mismatch instead of
 * stopping at the first. The typed readers are checked for conversion, clamping and their
 * past-the-end default. The last test replays the shared bridge contract, so the native reading
 * agrees with what the page script's own tests send.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "tests/support/BridgeContract.h"
#include "shell/BRSInvokedUrlCommand.h"

using platform::Json;

namespace {

// Wraps bytes as a binary JSON value, the form in which a decoded buffer marker is expected to
// appear among the arguments.
Json bytes(platform::Bytes b) { return Json::binary(std::move(b)); }

}  // namespace

// Position decides each field: element 0 is the callback id, 1 the class, 2 the method and 3 the
// arguments. A field that is missing or not a string reads as nullopt without disturbing the
// others, as "too short" keeps the first two. The arguments fall back to an empty array when
// absent or not an array, as in "arguments not an array".
TEST(BRSInvokedUrlCommandTest, ReadsTheCommandArray) {
    const struct {
        const char* name;
        Json array;
        std::optional<std::string> callbackId, className, methodName;
        Json arguments;
    } cases[] = {
        {"full", Json::parse(R"(["Echo1","Echo","echo",["a",1]])"), "Echo1", "Echo", "echo", Json::parse(R"(["a",1])")},
        {"null callback id", Json::parse(R"([null,"Echo","echo",[]])"), std::nullopt, "Echo", "echo", Json::array()},
        {"too short", Json::parse(R"(["Echo1","Echo"])"), "Echo1", "Echo", std::nullopt, Json::array()},
        {"empty", Json::array(), std::nullopt, std::nullopt, std::nullopt, Json::array()},
        {"not texts", Json::parse(R"([5,["Echo"],{},[]])"), std::nullopt, std::nullopt, std::nullopt, Json::array()},
        {"arguments not an array", Json::parse(R"(["Echo1","Echo","echo",{"a":1}])"), "Echo1", "Echo", "echo",
         Json::array()},
        {"not an array", Json("Echo"), std::nullopt, std::nullopt, std::nullopt, Json::array()},
    };
    for (const auto& c : cases) {
        // commandFromJson accepts any JSON value, including a bare string, so "not an array"
        // reaches the same readers and comes out with every field empty.
        auto command = BRSInvokedUrlCommand::commandFromJson(c.array);
        EXPECT_EQ(command.callbackId(), c.callbackId) << c.name;
        EXPECT_EQ(command.className(), c.className) << c.name;
        EXPECT_EQ(command.methodName(), c.methodName) << c.name;
        EXPECT_EQ(command.arguments(), c.arguments) << c.name;
    }
}

// An argument is replaced by bytes only when it is itself an object whose BRSType is "ArrayBuffer"
// and that has a data field. If that data is empty, not valid Base64 or not text, the result is an
// empty buffer rather than the marker. Without data, with another BRSType, or nested one level
// inside an array or object, the value passes through unchanged.
TEST(BRSInvokedUrlCommandTest, DecodesTopLevelByteBuffersOnly) {
    // The cases expect this data text to come out as the byte buffer {1, 2, 3}.
    const Json marker = {{"BRSType", "ArrayBuffer"}, {"data", "AQID"}};
    const struct {
        const char* name;
        Json argument;
        Json expected;
    } cases[] = {
        {"marker", marker, bytes({1, 2, 3})},
        {"empty data", Json{{"BRSType", "ArrayBuffer"}, {"data", ""}}, bytes({})},
        {"invalid Base64", Json{{"BRSType", "ArrayBuffer"}, {"data", "A*=="}}, bytes({})},
        {"data not text", Json{{"BRSType", "ArrayBuffer"}, {"data", 5}}, bytes({})},
        {"no data", Json{{"BRSType", "ArrayBuffer"}}, Json{{"BRSType", "ArrayBuffer"}}},
        {"other type", Json{{"BRSType", "MultiPart"}, {"data", "AQID"}}, Json{{"BRSType", "MultiPart"}, {"data", "AQID"}}},
        {"nested in an array", Json::array({marker}), Json::array({marker})},
        {"nested in an object", Json{{"m", marker}}, Json{{"m", marker}}},
    };
    for (const auto& c : cases) {
        // The argument sits at index 1 after a plain text, so each case also shows that
        // neighbouring arguments pass unchanged. It also shows that decoding happens when a
        // command is constructed directly, not only through commandFromJson.
        BRSInvokedUrlCommand command(Json::array({"x", c.argument}), "Echo1", "Echo", "echo");
        EXPECT_EQ(command.arguments(), Json::array({"x", c.expected})) << c.name;
    }
}

// A plugin takes its command to background work by copying it: the copy, and the copy of a copy
// whose original is gone, read the same decoded bytes without copying them.
TEST(BRSInvokedUrlCommandTest, CopiesShareTheDecodedBytes) {
    // make_optional lets the test destroy the first command with reset while its copy lives on.
    auto command = std::make_optional(BRSInvokedUrlCommand::commandFromJson(
        Json::array({"File1", "File", "write", Json::array({"url", {{"BRSType", "ArrayBuffer"}, {"data", "AQID"}}})})));
    // The address of the decoded buffer's first byte, kept to compare with the address the copy of
    // the copy reads.
    const auto* bytesRead = command->arguments()[1].get_binary().data();
    BRSInvokedUrlCommand copy = *command;
    // Destroying the original before the move shows that the bytes outlive the command that
    // decoded them.
    command.reset();
    const BRSInvokedUrlCommand copyOfCopy = std::move(copy);
    EXPECT_EQ(copyOfCopy.arguments()[1].get_binary().data(), bytesRead);
    EXPECT_EQ(copyOfCopy.arguments()[1], bytes({1, 2, 3}));
    EXPECT_EQ(copy.arguments()[1], bytes({1, 2, 3}));  // a command moved from still reads its arguments
}

// argumentAtIndex with a default returns the default for a null argument or an index past the end.
// Given a value class, it also returns the default when the argument's class differs. The table
// below counts a match as any result other than "d", so no argument here may itself equal "d".
TEST(BRSInvokedUrlCommandTest, ArgumentAccessWithDefaultAndClass) {
    BRSInvokedUrlCommand command(Json::array({"text", nullptr, 7, true, Json::array(), Json::object(), bytes({1})}),
                                 "Echo1", "Echo", "echo");
    EXPECT_EQ(command.argumentAtIndex(0), Json("text"));
    // Without a default, a null argument comes back as null itself.
    EXPECT_EQ(command.argumentAtIndex(1), Json(nullptr));
    EXPECT_EQ(command.argumentAtIndex(1, "d"), Json("d"));    // null gives the default
    EXPECT_EQ(command.argumentAtIndex(7, "d"), Json("d"));    // past the end
    EXPECT_EQ(command.argumentAtIndex(99, "d"), Json("d"));
    // An empty array is an Array but not Data, an object is a Dictionary but not an Array, and a
    // byte buffer is Data. A null argument (index 1) falls back to the default even when a class
    // is asked for.
    const struct {
        std::size_t index;
        BRSValueClass valueClass;
        bool matches;
    } cases[] = {
        {0, BRSValueClass::Text, true},        {2, BRSValueClass::Text, false},
        {2, BRSValueClass::Number, true},      {3, BRSValueClass::Number, true},  // booleans are numbers
        {0, BRSValueClass::Number, false},     {4, BRSValueClass::Array, true},
        {5, BRSValueClass::Array, false},      {5, BRSValueClass::Dictionary, true},
        {6, BRSValueClass::Data, true},        {4, BRSValueClass::Data, false},
        {1, BRSValueClass::Text, false},
    };
    for (const auto& c : cases) {
        const Json value = command.argumentAtIndex(c.index, "d", c.valueClass);
        EXPECT_EQ(value != Json("d"), c.matches) << c.index << " " << static_cast<int>(c.valueClass);
    }
}

// Every argument goes through all four typed readers. Integers clamp to the target range instead
// of wrapping, fractions cut toward zero, and NaN gives 0. Text is read from its leading number
// after whitespace and an optional sign, giving 0 when there is none. The text reader returns only
// strings, and the flag reader is true only for the exact lowercase text "true", so JSON true
// itself gives false.
TEST(BRSInvokedUrlCommandTest, TypedReaders) {
    constexpr auto kMax64 = std::numeric_limits<std::int64_t>::max();
    constexpr auto kMin64 = std::numeric_limits<std::int64_t>::min();
    constexpr auto kMax32 = std::numeric_limits<std::int32_t>::max();
    constexpr auto kMin32 = std::numeric_limits<std::int32_t>::min();
    // For example, 5000000000 keeps its value in the 64-bit reader but clamps to 2147483647 in the
    // 32-bit one. The text "-9223372036854775808" reads as exactly the 64-bit minimum rather than
    // overflowing.
    const struct {
        const char* name;
        Json argument;
        std::int64_t int64;
        std::int32_t int32;
        std::string text;
        bool flag;
    } cases[] = {
        {"true", true, 1, 1, "", false},
        {"false", false, 0, 0, "", false},
        {"whole number", 42, 42, 42, "", false},
        {"negative position", -7, -7, -7, "", false},
        {"fraction, cut toward zero", 3.9, 3, 3, "", false},
        {"negative fraction", -3.9, -3, -3, "", false},
        {"not a number", Json(std::nan("")), 0, 0, "", false},
        {"float above the range", 1e19, kMax64, kMax32, "", false},
        {"float below the range", -1e19, kMin64, kMin32, "", false},
        {"unsigned above the range", std::numeric_limits<std::uint64_t>::max(), kMax64, kMax32, "", false},
        {"64-bit, clamped to 32", 5000000000LL, 5000000000LL, kMax32, "", false},
        {"negative 64-bit, clamped to 32", -5000000000LL, -5000000000LL, kMin32, "", false},
        {"text beginning with a number", " \t\n12abc", 12, 12, " \t\n12abc", false},
        {"negative text", "-5", -5, -5, "-5", false},
        {"text with a plus", "+7px", 7, 7, "+7px", false},
        {"text without a number", "abc", 0, 0, "abc", false},
        {"empty text", "", 0, 0, "", false},
        {"text above the range", "99999999999999999999", kMax64, kMax32, "99999999999999999999", false},
        {"text of the lowest value", "-9223372036854775808", kMin64, kMin32, "-9223372036854775808", false},
        {"text below the range", "-99999999999999999999", kMin64, kMin32, "-99999999999999999999", false},
        {"the text true", "true", 0, 0, "true", true},
        {"true in capitals", "TRUE", 0, 0, "TRUE", false},
        {"null", nullptr, 0, 0, "", false},
        {"array", Json::array({1}), 0, 0, "", false},
        {"object", Json::object({{"a", 1}}), 0, 0, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case puts its argument alone at index 0, so index 1 is always past the end.
        const BRSInvokedUrlCommand command(Json::array({c.argument}), "Echo1", "Echo", "echo");
        EXPECT_EQ(command.int64ArgumentAtIndex(0), c.int64);
        EXPECT_EQ(command.int32ArgumentAtIndex(0), c.int32);
        EXPECT_EQ(command.textArgumentAtIndex(0), c.text);
        EXPECT_EQ(command.flagArgumentAtIndex(0), c.flag);
        // Past the end: the same as null.
        EXPECT_EQ(command.int64ArgumentAtIndex(1), 0);
        EXPECT_EQ(command.int32ArgumentAtIndex(1), 0);
        EXPECT_EQ(command.textArgumentAtIndex(1), "");
        EXPECT_FALSE(command.flagArgumentAtIndex(1));
    }
}

// Each contract row pairs the array the page script sends with the fields the native side should
// read. withContractBytes turns the row's {"$bytes": [...]} placeholders into byte buffers, so
// they compare equal to decoded markers.
TEST(BRSInvokedUrlCommandTest, DecodesWhatThePageSends) {
    const Json contract = loadBridgeContract();
    // Stops the test if the contract was missing or unreadable, since loadBridgeContract then
    // returns a null value with no keys.
    ASSERT_TRUE(contract.contains("commands"));
    for (const auto& c : contract["commands"]) {
        auto command = BRSInvokedUrlCommand::commandFromJson(c["sent"]);
        const Json& native = c["native"];
        EXPECT_EQ(command.callbackId(), native["callbackId"].get<std::string>());
        EXPECT_EQ(command.className(), native["className"].get<std::string>());
        EXPECT_EQ(command.methodName(), native["methodName"].get<std::string>());
        EXPECT_EQ(command.arguments(), withContractBytes(native["arguments"])) << c["name"];
    }
}
