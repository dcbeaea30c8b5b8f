/*
 * Checks the shell's collection helpers over Json values: queue operations on arrays and on
 * std::deque, writing values to JSON text, and reading text back. Failures checked here return
 * nullopt and log exactly one line, which LogCapture inspects. Writing picks compact output for
 * arrays and indented output for objects. Reading bounds nesting depth and turns lone surrogate
 * escapes into replacement characters.
 */
#include <gtest/gtest.h>

#include <deque>

#include "platform/core/Log.h"
#include "shell/BRSCollections.h"

using platform::Json;

// Empty arrays give nullopt from every take and stay unchanged. brs_pop takes the head just as
// brs_dequeue does.
TEST(BRSCollectionsTest, QueueOperationsTakeFromTheHead) {
    Json empty = Json::array();
    EXPECT_EQ(brs_queueHead(empty), std::nullopt);
    EXPECT_EQ(brs_dequeue(empty), std::nullopt);
    EXPECT_EQ(brs_pop(empty), std::nullopt);
    EXPECT_EQ(empty, Json::array());

    Json queue = Json::array({"a", "b"});
    EXPECT_EQ(brs_queueHead(queue), Json("a"));
    EXPECT_EQ(brs_pop(queue), Json("a"));  // the first element, not the last
    EXPECT_EQ(queue, Json::array({"b"}));
    brs_enqueue(queue, Json("c"));
    EXPECT_EQ(brs_dequeue(queue), Json("b"));
    EXPECT_EQ(queue, Json::array({"c"}));

    // For a non-array Json, dequeue gives nullopt and enqueue leaves the object untouched.
    Json notAnArray = Json{{"k", 1}};
    EXPECT_EQ(brs_dequeue(notAnArray), std::nullopt);
    brs_enqueue(notAnArray, Json(2));
    EXPECT_EQ(notAnArray, (Json{{"k", 1}}));

    // The same dequeue works on a plain std::deque.
    std::deque<int> numbers{1, 2};
    EXPECT_EQ(brs_dequeue(numbers), 1);
    EXPECT_EQ(numbers, std::deque<int>{2});
}

TEST(BRSCollectionsTest, WritesArraysCompactAndObjectsPretty) {
    EXPECT_EQ(brs_JSONString(Json::array({"a\xE2\x80\xA8", 1, nullptr, Json{{"k", true}}})),
              "[\"a\\u2028\",1,null,{\"k\":true}]");
    // Objects are written with a newline and two-space indentation.
    EXPECT_EQ(brs_JSONString(Json{{"k", 1}}), "{\n  \"k\": 1\n}");
}

// Byte buffers, NaN and infinity are refused, each logged with a prefix naming the container type.
// A top-level string is refused under the array prefix.
TEST(BRSCollectionsTest, UnwritableValuesLogAndGiveNothing) {
    platform::LogCapture log;
    const struct {
        Json value;
        std::string line;
    } cases[] = {
        {Json::array({Json::binary({1, 2})}), "NSArray JSONString error: Invalid type in JSON write (byte buffer)"},
        {Json::array({std::nan("")}), "NSArray JSONString error: Invalid number value (non-finite) in JSON write"},
        {Json{{"k", {1.0 / 0.0}}}, "NSDictionary JSONString error: Invalid number value (non-finite) in JSON write"},
        {Json("text"), "NSArray JSONString error: Invalid top-level type in JSON write"},
    };
    for (const auto& c : cases) {
        log.clear();
        EXPECT_EQ(brs_JSONString(c.value), std::nullopt);
        EXPECT_EQ(log.lines(), std::vector<std::string>{c.line});
    }
    log.clear();
    // Only the prefix is pinned for this string's failure, not the detail after it.
    EXPECT_EQ(brs_JSONString(Json::array({"\xFF"})), std::nullopt);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.lines()[0].starts_with("NSArray JSONString error: ")) << log.lines()[0];
}

// Reading a batch of arrays succeeds without any log line. brs_JSONFragment also accepts bare
// numbers and strings.
TEST(BRSCollectionsTest, ReadsObjectsAndFragments) {
    platform::LogCapture log;
    auto batch = brs_JSONObject(R"([["Echo1","Echo","echo",[]]])");
    ASSERT_TRUE(batch);
    EXPECT_EQ(*batch, Json::array({Json::array({"Echo1", "Echo", "echo", Json::array()})}));
    EXPECT_EQ(brs_JSONFragment("5"), Json(5));
    EXPECT_EQ(brs_JSONFragment("\"t\""), Json("t"));
    EXPECT_TRUE(log.lines().empty());

    using namespace std::string_view_literals;
    // brs_JSONObject refuses a bare number, a truncated array, empty text and invalid bytes. It
    // also refuses a valid batch followed by a NUL and more text. Each logs the whole input, NUL
    // included, after ", Malformed Data: ".
    for (std::string_view text : {"5"sv, "[1,"sv, ""sv, "[\"\xFF\"]"sv, "[[\"a\"]]\0[[\"b\"]]"sv /* text after a NUL */}) {
        log.clear();
        EXPECT_EQ(brs_JSONObject(text), std::nullopt) << text;
        ASSERT_EQ(log.lines().size(), 1u) << text;
        const std::string line = log.lines()[0];
        EXPECT_TRUE(line.starts_with("NSString JSONObject error: ")) << line;
        EXPECT_TRUE(line.ends_with(std::string(", Malformed Data: ") + std::string(text))) << line;
    }
    log.clear();
    EXPECT_EQ(brs_JSONFragment("nope"), std::nullopt);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.lines()[0].starts_with("NSString JSONObject error: "));
    // Fragment failures log the prefix without the malformed-data tail.
    EXPECT_EQ(log.lines()[0].find("Malformed Data"), std::string::npos);
}

// Exactly kBRSMaxJSONDepth levels are accepted and one more is refused. A million levels return
// false rather than overflowing.
TEST(BRSCollectionsTest, DeepNestingIsAnErrorNotACrash) {
    platform::LogCapture log;
    const auto nested = [](int depth) {
        const auto count = static_cast<std::size_t>(depth);
        return std::string(count, '[') + std::string(count, ']');
    };
    EXPECT_TRUE(brs_JSONObject(nested(kBRSMaxJSONDepth)));
    EXPECT_FALSE(brs_JSONObject(nested(kBRSMaxJSONDepth + 1)));
    EXPECT_FALSE(brs_JSONObject(nested(1'000'000)));
    // Brackets inside texts do not count.
    EXPECT_TRUE(brs_JSONObject("[\"" + std::string(100'000, '[') + "\\\"\"]"));
}

// Each lone surrogate escape, in values or keys, becomes one replacement character. A high
// surrogate followed by a valid pair yields a replacement and then the combined character. An
// escaped backslash leaves the following letters literal. None of these log anything.
TEST(BRSCollectionsTest, LoneSurrogateEscapesReadAsReplacementCharacters) {
    const std::string replacement = "\xEF\xBF\xBD";
    struct {
        std::string text;
        Json expected;
    } cases[] = {
        {R"(["\ud800"])", Json::array({replacement})},
        {R"(["a\uDC00b\uDBFF"])", Json::array({"a" + replacement + "b" + replacement})},
        {R"(["\ud800\ud800\udc00"])", Json::array({replacement + "\xF0\x90\x80\x80"})},
        {R"(["\ud83d\ude00"])", Json::array({"\xF0\x9F\x98\x80"})},
        {R"(["\\ud800"])", Json::array({"\\ud800"})},  // an escaped backslash, then letters
        {R"({"\ud800":["\udfff"]})", Json{{replacement, Json::array({replacement})}}},
    };
    platform::LogCapture log;
    for (const auto& c : cases) EXPECT_EQ(brs_JSONObject(c.text), c.expected) << c.text;
    EXPECT_TRUE(log.lines().empty());
}
