#include <gtest/gtest.h>

#include "tests/support/BridgeContract.h"
#include "shell/BRSInvokedUrlCommand.h"

using platform::Json;

namespace {

Json bytes(platform::Bytes b) { return Json::binary(std::move(b)); }

}  // namespace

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
        auto command = BRSInvokedUrlCommand::commandFromJson(c.array);
        EXPECT_EQ(command.callbackId(), c.callbackId) << c.name;
        EXPECT_EQ(command.className(), c.className) << c.name;
        EXPECT_EQ(command.methodName(), c.methodName) << c.name;
        EXPECT_EQ(command.arguments(), c.arguments) << c.name;
    }
}

TEST(BRSInvokedUrlCommandTest, DecodesTopLevelByteBuffersOnly) {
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
        BRSInvokedUrlCommand command(Json::array({"x", c.argument}), "Echo1", "Echo", "echo");
        EXPECT_EQ(command.arguments(), Json::array({"x", c.expected})) << c.name;
    }
}

TEST(BRSInvokedUrlCommandTest, ArgumentAccessWithDefaultAndClass) {
    BRSInvokedUrlCommand command(Json::array({"text", nullptr, 7, true, Json::array(), Json::object(), bytes({1})}),
                                 "Echo1", "Echo", "echo");
    EXPECT_EQ(command.argumentAtIndex(0), Json("text"));
    EXPECT_EQ(command.argumentAtIndex(1), Json(nullptr));
    EXPECT_EQ(command.argumentAtIndex(1, "d"), Json("d"));    // null gives the default
    EXPECT_EQ(command.argumentAtIndex(7, "d"), Json("d"));    // past the end
    EXPECT_EQ(command.argumentAtIndex(99, "d"), Json("d"));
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

TEST(BRSInvokedUrlCommandTest, DecodesWhatThePageSends) {
    const Json contract = loadBridgeContract();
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
