/*
 * Pins how BRSInAppBrowserOptions::parseOptions reads a comma-separated text of name=value pieces
 * into its accessors. Each test parses a text and checks the flags, the text options and the two
 * modal styles derived from style words. No state is shared between the tests, so they can run in
 * any order.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Plugins/in-app-browser/BRSInAppBrowserOptions.h"
#include "platform/ui/ViewController.h"

namespace {

using Options = BRSInAppBrowserOptions;

// With nothing given, three flags start true and toolbarposition is "bottom". The three optional
// text options are absent (nullopt), which is not the same as present but empty, as the
// closebuttoncaption= case below shows.
TEST(OptionsTest, TheEmptyTextGivesTheDefaults) {
    const auto options = Options::parseOptions("");
    EXPECT_TRUE(options->location());
    EXPECT_TRUE(options->toolbar());
    EXPECT_TRUE(options->keyboarddisplayrequiresuseraction());
    EXPECT_EQ(options->toolbarposition(), "bottom");
    EXPECT_EQ(options->closebuttoncaption(), std::nullopt);
    EXPECT_EQ(options->presentationstyle(), std::nullopt);
    EXPECT_EQ(options->transitionstyle(), std::nullopt);
    // The eight remaining flags all default to false; the loop checks each one.
    for (bool off : {options->clearcache(), options->clearsessioncache(), options->enableviewportscale(),
                     options->mediaplaybackrequiresuseraction(), options->allowinlinemediaplayback(),
                     options->suppressesincrementalrendering(), options->hidden(), options->disallowoverscroll()})
        EXPECT_FALSE(off);
}

TEST(OptionsTest, PiecesAreSplitReadAndSkippedAsWritten) {
    struct Case {
        std::string text;
        bool location, toolbar, hidden;
    };
    // Option names and their words match in any case, and empty pieces between commas are skipped.
    // No space is trimmed, so " toolbar" and "location " match no option. A piece with no "=",
    // with two "=", or with an unknown name changes nothing. As a value, any number other than
    // zero reads true (0.5, +007), while "on" reads false.
    const Case cases[] = {
        {"location=no,toolbar=no", false, false, false},
        {"location=no, toolbar=no", false, true, false},  // " toolbar" is no option name
        {"Location=NO", false, true, false},
        {"LOCATION=No,,toolbar=0", false, false, false},
        {"hidden=1", true, true, true},
        {"hidden=true", true, true, true},
        {"hidden=0", true, true, false},
        {"hidden=false", true, true, false},
        {"hidden=0.5", true, true, true},   // a number: not zero
        {"hidden=on", true, true, false},   // text read as the platform reads booleans
        {"hidden=+007", true, true, true},
        {"hidden=yes,hidden=no", true, true, false},  // the later piece wins
        {"location", true, true, false},
        {"location=no=yes", true, true, false},
        {"colour=red", true, true, false},
        {"location =no", true, true, false},
    };
    for (const auto& c : cases) {
        // Labels any failure inside the loop with the text being parsed.
        SCOPED_TRACE(c.text);
        const auto options = Options::parseOptions(c.text);
        EXPECT_EQ(options->location(), c.location);
        EXPECT_EQ(options->toolbar(), c.toolbar);
        EXPECT_EQ(options->hidden(), c.hidden);
    }
}

TEST(OptionsTest, TextOptionsKeepTheTextAsWritten) {
    // Text values keep their case ("TOP"), yet "PageSheet" still maps to the page-sheet style, so
    // style words are matched without regard to case.
    auto options = Options::parseOptions("closebuttoncaption=Close,toolbarposition=TOP,presentationstyle=PageSheet");
    EXPECT_EQ(options->closebuttoncaption(), "Close");
    EXPECT_EQ(options->toolbarposition(), "TOP");
    EXPECT_EQ(options->modalPresentationStyle(), platform::ModalPresentationPageSheet);

    // An empty value still makes the option present, holding an empty text.
    options = Options::parseOptions("closebuttoncaption=");
    EXPECT_EQ(options->closebuttoncaption(), "");  // present, and empty

    // Values that read as numbers or words stay text.
    options = Options::parseOptions("closebuttoncaption=1,toolbarposition=Yes,transitionstyle=0");
    EXPECT_EQ(options->closebuttoncaption(), "1");
    EXPECT_EQ(options->toolbarposition(), "Yes");
    EXPECT_EQ(options->transitionstyle(), "0");
}

// Reads the mapped styles as plain integers. pagesheet and fliphorizontal give 1, and formsheet
// and crossdissolve give 2. fullscreen, coververtical, a partial word such as "sheet" or "flip",
// and no option at all give 0.
TEST(OptionsTest, StyleWordsMapToThePlatformsStyles) {
    struct Case {
        std::string text;
        int presentation, transition;
    };
    const Case cases[] = {
        {"", 0, 0},
        {"presentationstyle=pagesheet,transitionstyle=fliphorizontal", 1, 1},
        {"presentationstyle=FormSheet,transitionstyle=CrossDissolve", 2, 2},
        {"presentationstyle=fullscreen,transitionstyle=coververtical", 0, 0},
        {"presentationstyle=sheet,transitionstyle=flip", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto options = Options::parseOptions(c.text);
        EXPECT_EQ(options->modalPresentationStyle(), c.presentation);
        EXPECT_EQ(options->modalTransitionStyle(), c.transition);
    }
}

}  // namespace
