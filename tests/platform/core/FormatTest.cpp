/*
 * Tests for printf-style format, whose %@ takes strings and optionals, and for the JSON helpers.
 * toScriptSafeJson must write exactly the library's compact text apart from escaping the two line
 * separators, and throw where the library throws. parseJson gives an optional value, plus the
 * library's reason when asked, and must read long strings the way the library does.
 */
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
    // isNumber counts a boolean as a number but not a string of digits.
    EXPECT_TRUE(isNumber(Json(true)));
    EXPECT_FALSE(isNumber(Json("1")));
    EXPECT_FALSE(parseJson("[1,").has_value());
}

// The writer copies plain ASCII strings in blocks; it must write exactly what the JSON library
// writes, with a special character at any place of a block, and refuse what it refuses.
TEST(JsonTest, ScriptSafeTextIsTheLibrarysCompactText) {
    // These cover key order, extreme and negative numbers, an embedded NUL, control characters and
    // valid UTF-8.
    std::vector<Json> values = {
        Json::parse(R"({"b":[1,-2.5,true,null,{}],"a":{"x":"y","\u00e9":[]},"c":""})"),
        Json::array({1e300, 0.1, -0, 18446744073709551615u, -9223372036854775807 - 1}),
        Json::array({std::string("nul\0in", 6), "tab\t", "\x7f", "\x1f", "caf\xC3\xA9"}),
    };
    // Lengths sit around multiples of 64, and each special character is placed first, in the
    // middle and last.
    for (std::size_t length : {63u, 64u, 65u, 128u, 200u}) {
        for (char special : {'"', '\\', '\n', '\x7f', '\x80'}) {
            for (std::size_t at : {std::size_t{0}, length / 2, length - 1}) {
                std::string text(length, 'A');
                text[at] = special;
                // 0x80 alone is not valid UTF-8, so it is replaced by its two-byte UTF-8 form to
                // keep the string valid.
                if (special == '\x80') text = text.substr(0, at) + "\xC2\x80" + text.substr(at + 1);
                values.push_back(Json::array({text}));
                values.push_back(Json::object({{text, text}}));
            }
        }
        values.push_back(Json::array({std::string(length, 'Z')}));
    }
    for (const auto& value : values)
        EXPECT_EQ(toScriptSafeJson(value), value.dump(-1, ' ', false, Json::error_handler_t::strict));

    // Invalid UTF-8, after a long ASCII run or as a truncated key, must throw just as the library
    // does.
    for (const auto& bad : {Json::array({std::string(100, 'a') + "\xFF"}), Json::object({{"\xC3", 1}})})
        EXPECT_THROW(toScriptSafeJson(bad), Json::exception);
}

// Long plain strings are read in one step; the value, and the reason for a text that does not
// parse, must be what the JSON library gives, wherever such strings stand.
TEST(JsonTest, LongStringsReadAsTheLibraryReadsThem) {
    // The lengths fall on both sides of 4096.
    const std::string a(5000, 'A'), b(4096, 'b'), shortText(4095, 'c');
    const std::string texts[] = {
        "\"" + a + "\"",
        "[\"" + a + "\",\"x\\u00e9\",\"" + b + "\",\"" + shortText + "\",\"" + a + "\\n\"]",
        "{\"k\":\"" + a + "\",\"" + b + "\" :\"" + a + "\",\"list\":[{\"" + a + "\":\"" + b + "\"},\"y\"]}",
        "{\"dup\":\"" + a + "\",\"dup\":\"" + b + "\",\"esc\":\"\\ud800\",\"last\":\"" + a + "\"}",
        "[\"id\",\"File\",\"write\",[{\"BRSType\":\"ArrayBuffer\",\"data\":\"" + a + "\"},0,true]]\n",
    };
    for (const auto& text : texts) {
        SCOPED_TRACE(text.substr(0, 40));
        const auto value = parseJson(text);
        ASSERT_TRUE(value.has_value());
        std::string repaired = text;
        if (auto at = repaired.find("\\ud800"); at != std::string::npos) repaired.replace(at, 6, "\\uFFFD");
        EXPECT_EQ(*value, Json::parse(repaired));
    }
    // An unterminated string, a missing comma, a key without a value and trailing text must all
    // fail, with the library's own message as the reason.
    for (const auto& bad : {"[\"" + a, "[\"" + a + "\" \"" + b + "\"]", "{\"" + a + "\",1}", "[\"" + a + "\"]x"}) {
        std::string reason;
        EXPECT_FALSE(parseJson(bad, &reason).has_value());
        try {
            const Json read = Json::parse(bad);
            ADD_FAILURE() << "the library read it: " << read.dump().substr(0, 40);
        } catch (const Json::exception& e) {
            EXPECT_EQ(reason, e.what());
        }
    }
}
