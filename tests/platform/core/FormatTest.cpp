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

// The writer copies plain ASCII strings in blocks; it must write exactly what the JSON library
// writes, with a special character at any place of a block, and refuse what it refuses.
TEST(JsonTest, ScriptSafeTextIsTheLibrarysCompactText) {
    std::vector<Json> values = {
        Json::parse(R"({"b":[1,-2.5,true,null,{}],"a":{"x":"y","\u00e9":[]},"c":""})"),
        Json::array({1e300, 0.1, -0, 18446744073709551615u, -9223372036854775807 - 1}),
        Json::array({std::string("nul\0in", 6), "tab\t", "\x7f", "\x1f", "caf\xC3\xA9"}),
    };
    for (std::size_t length : {63u, 64u, 65u, 128u, 200u}) {
        for (char special : {'"', '\\', '\n', '\x7f', '\x80'}) {
            for (std::size_t at : {std::size_t{0}, length / 2, length - 1}) {
                std::string text(length, 'A');
                text[at] = special;
                if (special == '\x80') text = text.substr(0, at) + "\xC2\x80" + text.substr(at + 1);
                values.push_back(Json::array({text}));
                values.push_back(Json::object({{text, text}}));
            }
        }
        values.push_back(Json::array({std::string(length, 'Z')}));
    }
    for (const auto& value : values)
        EXPECT_EQ(toScriptSafeJson(value), value.dump(-1, ' ', false, Json::error_handler_t::strict));

    for (const auto& bad : {Json::array({std::string(100, 'a') + "\xFF"}), Json::object({{"\xC3", 1}})})
        EXPECT_THROW(toScriptSafeJson(bad), Json::exception);
}
