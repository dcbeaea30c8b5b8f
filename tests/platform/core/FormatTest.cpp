#include <gtest/gtest.h>

#include "platform/core/Format.h"
#include "platform/core/Json.h"

using namespace platform;

TEST(FormatTest, Conversions) {
    struct Case {
        std::string expected;
        std::string actual;
    } cases[] = {
        {"version 5.0.1 is starting.", format("version %d.%d.%d is starting.", 5, 0, 1)},
        {"Plugin '(null)'", format("Plugin '%@'", std::optional<std::string>{})},
        {"took '12.500000' ms", format("took '%f' ms", 12.5)},
        {"Gave lock 3", format("Gave lock %ld", 3L)},
        {"100% %@ kept", format("100%% %@ kept", "%@")},
        {"[a] [(null)]", format("[%@] [%@]", "a")},
    };
    for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected);
}

TEST(JsonTest, ScriptSafeTextEscapesLineSeparators) {
    Json value = Json::array({"a\"b\\c", "\xE2\x80\xA8\xE2\x80\xA9", "é"});
    EXPECT_EQ(toScriptSafeJson(value), "[\"a\\\"b\\\\c\",\"\\u2028\\u2029\",\"é\"]");
    EXPECT_TRUE(isNumber(Json(true)));
    EXPECT_FALSE(isNumber(Json("1")));
    EXPECT_FALSE(parseJson("[1,").has_value());
}
