#include "platform/core/Text.h"

#include <climits>
#include <cmath>
#include <optional>

#include <gtest/gtest.h>

namespace {

TEST(TextTest, Utf16Conversions) {
    // "aé€😀": one, two, three and four UTF-8 bytes; the last is a surrogate pair in UTF-16.
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    EXPECT_EQ(platform::utf16Length(text), 5u);
    EXPECT_EQ(platform::toUtf16(text), u"a\u00e9\u20ac\U0001F600");
    EXPECT_EQ(platform::fromUtf16(u"a\u00e9\u20ac\U0001F600"), text);
    EXPECT_EQ(platform::utf16Length(""), 0u);
    EXPECT_EQ(platform::toUtf16(""), u"");

    // Broken input is replaced, never dropped silently or read past.
    EXPECT_EQ(platform::toUtf16("a\xFF" "b"), u"a\uFFFDb");
    EXPECT_EQ(platform::utf16Length("a\xFF" "b"), 3u);
    EXPECT_EQ(platform::utf16Length("\xE2\x82"), platform::toUtf16("\xE2\x82").size());
    const char16_t loneSurrogate[] = {u'x', 0xD800, u'y'};
    EXPECT_EQ(platform::fromUtf16(std::u16string_view(loneSurrogate, 3)), "x\xEF\xBF\xBDy");
}

TEST(TextTest, BoolValue) {
    const std::pair<const char*, bool> cases[] = {
        {"TRUE", true},  {"true", true},    {"yes", true},   {"Y", true},      {" 1", true},     {"-1", true},
        {"+9", true},    {"007", true},     {"\n\t t", true}, {"00y", true},   {"on", false},    {"false", false},
        {"NO", false},   {"0", false},      {"", false},     {"  ", false},    {"-0", false},    {"000", false},
        {"x1", false},   {"--1", false},    {"0.5", false},  {"\xC2\xA0yes", true},  // no-break space is white space
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(platform::textBoolValue(text), expected);
    }
}

TEST(TextTest, FloatValue) {
    const std::pair<const char*, float> cases[] = {
        {"1.5", 1.5f},   {"  -2.25px", -2.25f}, {"+3", 3.0f},      {".5", 0.5f},    {"5.", 5.0f},
        {"1e3", 1000.0f}, {"2E-1x", 0.2f},       {"1e", 1.0f},      {"1e+", 1.0f},   {"0x10", 0.0f},
        {"abc", 0.0f},   {"", 0.0f},            {"-", 0.0f},       {".", 0.0f},     {"0.1", 0.1f},
        {"1e-50", 0.0f}, {"0.0000000000000000000000000000000000000000000000001", 0.0f},
        {"inf", 0.0f},   {"nan", 0.0f},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(platform::textFloatValue(text), expected);
    }
    EXPECT_EQ(platform::textFloatValue("1e39"), HUGE_VALF);
    EXPECT_EQ(platform::textFloatValue("-1e99999999999999999999"), -HUGE_VALF);
    EXPECT_EQ(platform::textFloatValue("100000000000000000000000000000000000000000"), HUGE_VALF);
}

TEST(TextTest, IntValue) {
    const std::pair<const char*, int> cases[] = {
        {"42", 42},  {"  -17abc", -17}, {"+8", 8},   {"3.9", 3},          {"", 0},
        {"x1", 0},   {"-", 0},          {"99999999999", INT_MAX}, {"-99999999999", INT_MIN},
        {"2147483647", INT_MAX}, {"-2147483648", INT_MIN},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(platform::textIntValue(text), expected);
    }
}

TEST(TextTest, ScanHexInt) {
    const std::pair<const char*, std::optional<unsigned>> cases[] = {
        {"FF", 0xFFu},          {"0xFF00FF00", 0xFF00FF00u}, {" 0X1a", 0x1Au}, {"ffz", 0xFFu},
        {"0x", 0u},             {"0xg", 0u},                 {"", std::nullopt}, {"x1", std::nullopt},
        {"g", std::nullopt},    {"-1", std::nullopt},        {"123456789", UINT_MAX},
        {"0xFFFFFFFF", UINT_MAX},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(platform::scanHexInt(text), expected);
    }
}

TEST(TextTest, CaseMappingIsLocaleIndependentUnicode) {
    EXPECT_EQ(platform::toLower("BackgroundColor"), "backgroundcolor");
    EXPECT_EQ(platform::toUpper("abc-1"), "ABC-1");
    EXPECT_EQ(platform::toLower("\xC3\x89T\xC3\x89"), "\xC3\xA9t\xC3\xA9");  // ÉTÉ -> été
    EXPECT_EQ(platform::toUpper("stra\xC3\x9F" "e"), "STRASSE");
    EXPECT_EQ(platform::toLower("I"), "i");  // no Turkish dotless i, whatever the process locale

    EXPECT_TRUE(platform::equalsIgnoringCase("iOSPersistentFileLocation", "iospersistentfilelocation"));
    EXPECT_TRUE(platform::equalsIgnoringCase("stra\xC3\x9F" "e", "STRASSE"));
    EXPECT_TRUE(platform::equalsIgnoringCase("", ""));
    EXPECT_FALSE(platform::equalsIgnoringCase("abc", "abd"));
    EXPECT_FALSE(platform::equalsIgnoringCase("abc", "ab"));
}

}  // namespace
