/*
 * Checks that BRSConfigParser turns config XML into settings, a plugin map, startup plugin names
 * and a start page, and how the BRSSettings helpers read typed values from those settings.
 */
#include <gtest/gtest.h>

#include "platform/core/Xml.h"
#include "shell/BRSSettings.h"
#include "shell/internal/BRSConfigParser.h"

namespace {

// parse() has finished before the parser is returned, so the result already holds everything the
// reader delivered to it as delegate.
BRSConfigParser parse(const std::string& xml) {
    BRSConfigParser parser;
    auto reader = platform::XmlParser::fromData(xml);
    reader->setDelegate(&parser);
    reader->parse();
    return parser;
}

}  // namespace

TEST(ConfigParserTest, ReadsPreferencesFeaturesAndStartPage) {
    auto parser = parse(R"(<widget>
        <preference name="BackgroundColor" value="#f00"/>
        <preference name="backgroundcolor" value="#0f0"/>
        <preference name="Gone" value="x"/><preference name="Gone"/>
        <preference value="nameless"/>
        <feature name="Echo"><param name="ios-package" value="EchoPlugin"/><param name="onload" value="true"/></feature>
        <feature name="Caps"><param name="IOS-PACKAGE" value="CapsPlugin"/><param name="onload" value="TRUE"/></feature>
        <feature name="Attr"><param name="ios-package" value="AttrPlugin" onload="TRUE"/></feature>
        <feature name="Twice"><param name="onload" value="true"/><param name="x" onload="true"/></feature>
        <feature><param name="ios-package" value="Ignored"/></feature>
        <param name="ios-package" value="Outside"/>
        <content src="first.html"/>
        <feature name="Inner"><content src="inner.html"/></feature>
    </widget>)");

    // Keys match in any case and a later preference replaces an earlier one; a preference without
    // a value removes its key and one without a name is dropped, leaving a single setting.
    const auto& settings = *parser.settings();
    EXPECT_EQ(settings.size(), 1u);
    EXPECT_EQ(briselSettingForKey(settings, "BACKGROUNDCOLOR"), "#0f0");
    EXPECT_EQ(briselSettingForKey(settings, "gone"), std::nullopt);

    // Feature names are stored lowercased and the ios-package param name matches in any case; an
    // onload value must be exactly true, an onload attribute may be in any case, repeats are kept,
    // and nameless features and params outside a feature are ignored.
    const auto& plugins = *parser.pluginsDict();
    EXPECT_EQ(plugins, (BRSPluginMap{{"echo", "EchoPlugin"}, {"caps", "CapsPlugin"}, {"attr", "AttrPlugin"}}));
    EXPECT_EQ(*parser.startupPluginNames(), (BRSStartupPluginNames{"echo", "attr", "twice", "twice"}));
    // The last content element wins, even one nested in a feature.
    EXPECT_EQ(parser.startPage(), "inner.html");
}

TEST(ConfigParserTest, ContentWithoutSourceClearsTheStartPage) {
    auto parser = parse(R"(<widget><content src="a.html"/><content/></widget>)");
    EXPECT_EQ(parser.startPage(), std::nullopt);
}

TEST(ConfigParserTest, MalformedFileKeepsWhatWasReadBeforeTheError) {
    // A, read before the broken tag, stays; B, after it, is never stored.
    auto parser = parse(R"(<widget><preference name="A" value="1"/><broken <preference name="B" value="2"/></widget>)");
    EXPECT_EQ(briselSettingForKey(*parser.settings(), "a"), "1");
    EXPECT_EQ(briselSettingForKey(*parser.settings(), "b"), std::nullopt);
}

TEST(SettingsTest, BooleanAndFloatRules) {
    BRSSettings settings;
    struct Case {
        const char* text;
        bool expected;
    } cases[] = {{"true", true}, {"TRUE", true}, {"yes", true}, {" 1", true}, {"-1", true}, {"007", true},
                 {"on", false},  {"false", false}, {"0", false}, {"", false}, {"No", false}};
    // The default passed is the opposite of the expected value, so each pass shows the text itself
    // was read.
    for (const auto& c : cases) {
        setBriselSetting(settings, c.text, "Flag");
        EXPECT_EQ(briselBoolSettingForKey(settings, "flag", !c.expected), c.expected) << c.text;
    }
    EXPECT_TRUE(briselBoolSettingForKey(settings, "Missing", true));

    // The text is read as a float and widened, so 0.1 equals 0.1f as a double; unreadable text
    // gives 0.0, and only an absent key gives the default.
    setBriselSetting(settings, "0.1", "MinimumFontSize");
    EXPECT_EQ(briselFloatSettingForKey(settings, "minimumfontsize", 5), static_cast<double>(0.1f));
    setBriselSetting(settings, "fast", "MinimumFontSize");
    EXPECT_EQ(briselFloatSettingForKey(settings, "MinimumFontSize", 5), 0.0);
    EXPECT_EQ(briselFloatSettingForKey(settings, "Absent", 2.5), 2.5);
}
