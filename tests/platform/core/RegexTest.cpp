#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/core/Regex.h"

using namespace platform;

TEST(RegexTest, InvalidPatternDoesNotCompile) {
    EXPECT_FALSE(Regex::compile("(a").has_value());
    EXPECT_FALSE(Regex::compile("a{2,1}").has_value());
    EXPECT_TRUE(Regex::compile("").has_value());
}

TEST(RegexTest, CaseSensitivityAndAnchoring) {
    auto sensitive = *Regex::compile("ab+");
    auto insensitive = *Regex::compile("ab+", {.caseInsensitive = true});
    struct Case {
        const Regex& regex;
        std::string text;
        bool atStart;
        std::optional<std::string> first;
    } cases[] = {
        {sensitive, "abbc", true, "abb"},
        {sensitive, "ABB", false, std::nullopt},
        {sensitive, "xxab", false, "ab"},
        {insensitive, "ABbc", true, "ABb"},
        {insensitive, "xAB", false, "AB"},
        {sensitive, "", false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.regex.matchesAtStart(c.text), c.atStart);
        EXPECT_EQ(c.regex.matchAtStart(c.text).has_value(), c.atStart);
        auto first = c.regex.firstMatch(c.text);
        EXPECT_EQ(first ? first->group(0) : std::nullopt, c.first);
    }
}

TEST(RegexTest, GroupThatTookNoPartIsAbsentNotEmpty) {
    auto regex = *Regex::compile("^(x)?(y*)(z)?");
    auto match = regex.matchAtStart("yy");
    ASSERT_TRUE(match);
    EXPECT_EQ(match->groupCount(), 3u);
    EXPECT_EQ(match->group(1), std::nullopt);
    EXPECT_EQ(match->group(2), "yy");
    EXPECT_EQ(match->group(3), std::nullopt);
    EXPECT_EQ(match->group(9), std::nullopt);

    auto empty = regex.matchAtStart("z");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->group(2), std::string());
    EXPECT_EQ(empty->group(3), "z");
}

TEST(RegexTest, GroupsAreUtf8SlicesOfTheSubject) {
    auto regex = *Regex::compile("(ü+)(.)", {.caseInsensitive = true});
    auto match = regex.firstMatch("aÜüé€");
    ASSERT_TRUE(match);
    EXPECT_EQ(match->group(0), "Üüé");
    EXPECT_EQ(match->group(1), "Üü");
    EXPECT_EQ(match->group(2), "é");
}

TEST(RegexTest, EscapedTextMatchesItselfOnly) {
    EXPECT_EQ(Regex::escape("a/b.c*"), "a\\/b\\.c\\*");
    const std::string special = "\\*?+[](){}^$|./-#é x";
    auto regex = Regex::compile(Regex::escape(special) + "$");
    ASSERT_TRUE(regex);
    EXPECT_TRUE(regex->matchesAtStart(special));
    EXPECT_FALSE(regex->matchesAtStart("a" + special));
    EXPECT_FALSE(regex->matchesAtStart(special.substr(1)));
}

TEST(RegexTest, OneCompiledRegexServesManyThreads) {
    auto regex = *Regex::compile("^([a-z]+)-(\\d+)$");
    std::vector<std::thread> threads;
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                std::string number = std::to_string(i * 4 + t);
                auto match = regex.matchAtStart("item-" + number);
                if (!match || match->group(2) != number) ++failures[static_cast<std::size_t>(t)];
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (int f : failures) EXPECT_EQ(f, 0);
}
