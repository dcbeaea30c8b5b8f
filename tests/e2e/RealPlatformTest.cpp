// The app's on-screen options: taken out of the command line, the rest left for the app.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/RealPlatform.h"

namespace {

struct Parsed {
    std::optional<RealPlatformOptions> options;
    std::vector<std::string> rest;
};

Parsed parse(std::vector<std::string> words) {
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(words.size());
    Parsed parsed;
    parsed.options = takeRealPlatformOptions(argc, argv.data());
    for (int i = 0; i < argc; ++i) parsed.rest.emplace_back(argv[static_cast<std::size_t>(i)]);
    return parsed;
}

TEST(RealPlatformTest, TakesScreenAndOpenUrlAndLeavesTheRestInOrder) {
    auto parsed = parse({"brisel", "--bundle", "B", "--screen", "320x480", "--exit-after", "2", "--open-url",
                         "game://level/1?x=%20"});
    ASSERT_TRUE(parsed.options);
    ASSERT_TRUE(parsed.options->screen);
    EXPECT_EQ(parsed.options->screen->width, 320);
    EXPECT_EQ(parsed.options->screen->height, 480);
    EXPECT_EQ(parsed.options->openUrl, "game://level/1?x=%20");
    EXPECT_EQ(parsed.rest, (std::vector<std::string>{"brisel", "--bundle", "B", "--exit-after", "2"}));

    auto none = parse({"brisel"});
    ASSERT_TRUE(none.options);
    EXPECT_FALSE(none.options->screen);
    EXPECT_FALSE(none.options->openUrl);
}

TEST(RealPlatformTest, RefusesMissingAndMalformedValues) {
    const std::vector<std::vector<std::string>> cases = {
        {"brisel", "--screen"},          {"brisel", "--screen", "320"},   {"brisel", "--screen", "0x480"},
        {"brisel", "--screen", "320x"},  {"brisel", "--screen", "x480"},  {"brisel", "--screen", "320x480px"},
        {"brisel", "--screen", "-3x4"},  {"brisel", "--open-url"},        {"brisel", "--open-url", "not a url"},
    };
    for (const auto& words : cases) EXPECT_FALSE(parse(words).options) << words.back();
}

}  // namespace
