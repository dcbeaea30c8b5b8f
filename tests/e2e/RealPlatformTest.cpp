// The app's command line: the on-screen options among the others, in one parser.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/AppMain.h"

namespace {

// Builds a null-terminated argv whose pointers refer to the strings in `words`, which stay alive
// until the parse returns. "template" is the bundle path that parseAppOptions falls back to, as
// the second check of the first test shows when --bundle is absent.
std::optional<AppOptions> parse(std::vector<std::string> words) {
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    return parseAppOptions(static_cast<int>(words.size()), argv.data(), "template");
}

TEST(RealPlatformTest, TakesScreenAndOpenUrlAmongTheOtherOptions) {
    // The URL keeps its percent escape, and the test expects it back unchanged.
    auto parsed = parse({"brisel", "--bundle", "B", "--screen", "320x480", "--exit-after", "2", "--open-url",
                         "game://level/1?x=%20"});
    ASSERT_TRUE(parsed);
    ASSERT_TRUE(parsed->onScreen.screen);
    EXPECT_EQ(parsed->onScreen.screen->width, 320);
    EXPECT_EQ(parsed->onScreen.screen->height, 480);
    EXPECT_EQ(parsed->onScreen.openUrl, "game://level/1?x=%20");
    EXPECT_EQ(parsed->bundlePath, "B");
    EXPECT_EQ(parsed->exitAfter, 2.0);

    // With only the program name, every optional field stays empty and bundlePath takes the
    // "template" fallback.
    auto none = parse({"brisel"});
    ASSERT_TRUE(none);
    EXPECT_EQ(none->bundlePath, "template");
    EXPECT_FALSE(none->onScreen.screen);
    EXPECT_FALSE(none->onScreen.openUrl);
    EXPECT_FALSE(none->exitAfter);
}

TEST(RealPlatformTest, RefusesMissingAndMalformedValues) {
    const std::vector<std::vector<std::string>> cases = {
        {"brisel", "--screen"},          {"brisel", "--screen", "320"},   {"brisel", "--screen", "0x480"},
        {"brisel", "--screen", "320x"},  {"brisel", "--screen", "x480"},  {"brisel", "--screen", "320x480px"},
        {"brisel", "--screen", "-3x4"},  {"brisel", "--open-url"},        {"brisel", "--open-url", "not a url"},
        {"brisel", "--exit-after", "-1"}, {"brisel", "--exit-after", "soon"}, {"brisel", "--bundle"},
        {"brisel", "--unknown", "x"},
    };
    // Each case must make the parser return nothing. The last word is streamed, so a failing case
    // names itself, for example "320x480px" or "soon".
    for (const auto& words : cases) EXPECT_FALSE(parse(words)) << words.back();
}

}  // namespace
