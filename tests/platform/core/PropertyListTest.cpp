/*
 * Tests for the XML property-list reader and writer over Json values: round trips of every value
 * kind, hand-written files, refusal of malformed documents and of values with no property-list
 * form, and a nesting limit of kMaxNestingDepth shared by the readers and the writer.
 * writePropertyList returns an optional error; readPropertyList and parsePropertyList give an
 * optional Json, empty when refused.
 */
#include <gtest/gtest.h>

#include "platform/core/FileManager.h"
#include "platform/core/Log.h"
#include "platform/core/PropertyList.h"
#include "TempFolder.h"

using namespace platform;

TEST(PropertyListTest, RoundTripsEveryKindOfValue) {
    TempFolder folder;
    std::string path = folder / "Info.plist";
    // The value mixes XML special characters, CR LF, non-ASCII text, the largest unsigned 64-bit
    // value, a real with no fraction, raw bytes and empty containers.
    Json value = {
        {"text", "a & b < c > d \"quoted\" \r\n line, ünïcødé, 🎮"},
        {"empty text", ""},
        {"integer", -42},
        {"big", std::uint64_t(18446744073709551615ull)},
        {"real", 0.1},
        {"whole real", 3.0},
        {"yes", true},
        {"no", false},
        {"bytes", Json::binary({0, 1, 2, 250, 255})},
        {"empty dict", Json::object()},
        {"empty array", Json::array()},
        {"nested", {{"list", {1, "two", {{"three", 3.5}}, Json::array({false})}}}},
    };
    ASSERT_FALSE(writePropertyList(path, value));
    auto read = readPropertyList(path);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, value);
    // Equality alone would not tell 3.0 from the integer 3, so the real type is checked
    // separately.
    EXPECT_TRUE((*read)["whole real"].is_number_float());
    // The write leaves no temporary file behind.
    EXPECT_EQ(FileManager::contentsOfDirectory(folder.path()), std::vector<std::string>{"Info.plist"});

    // Scalars and arrays may stand at the top too.
    EXPECT_EQ(parsePropertyList(*serializePropertyList(Json::array({1, "x"}))), Json::array({1, "x"}));
}

TEST(PropertyListTest, ReadsHandWrittenFiles) {
    // The reader trims the spaces and plus sign around an integer, keeps a date as its text, and
    // reads base64 data spread over several lines.
    auto value = parsePropertyList(R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Example//DTD PLIST 1.0//EN" "http://example.invalid/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>CFBundleIdentifier</key>
	<string>com.example.game</string>
	<key>Count</key>
	<integer> +7 </integer>
	<key>When</key>
	<date>2020-01-02T03:04:05Z</date>
	<key>Blob</key>
	<data>
	AAEC
	AwQ=
	</data>
	<key>Orientations</key>
	<array>
		<string>Portrait</string>
	</array>
</dict>
</plist>
)");
    ASSERT_TRUE(value);
    EXPECT_EQ((*value)["CFBundleIdentifier"], "com.example.game");
    EXPECT_EQ((*value)["Count"], 7);
    EXPECT_EQ((*value)["When"], "2020-01-02T03:04:05Z");
    EXPECT_EQ((*value)["Blob"], Json::binary({0, 1, 2, 3, 4}));
    EXPECT_EQ((*value)["Orientations"], Json::array({"Portrait"}));
}

TEST(PropertyListTest, RejectsWhatIsNotAPropertyList) {
    const char* documents[] = {
        "",
        "<plist><dict><key>a</key></dict></plist>",                   // key without value
        "<plist><dict><string>v</string></dict></plist>",             // value without key
        "<plist><dict><key>a</key><key>b</key></dict></plist>",       // two keys
        "<plist><array><key>a</key></array></plist>",                 // key outside a dict
        "<plist><unknown/></plist>",
        "<plist><integer>12x</integer></plist>",
        "<plist><real>one</real></plist>",
        "<plist><data>not base64!</data></plist>",
        "<plist><string>a</string><string>b</string></plist>",       // two roots
        "<plist><string>a<string>b</string></string></plist>",       // element inside text
        "<plist><dict><key>a</key><string>v</string>",                // truncated
        "<plist/>",
    };
    for (const char* xml : documents) EXPECT_FALSE(parsePropertyList(xml)) << xml;
    EXPECT_FALSE(readPropertyList("/nonexistent/file.plist"));

    // Values with no property-list form are refused and the file on disk stays as it was.
    TempFolder folder;
    std::string path = folder / "prefs.plist";
    ASSERT_FALSE(writePropertyList(path, {{"kept", 1}}));
    // Refused: null, a control character and invalid UTF-8, each with the property-list error
    // domain; the file written before must read back unchanged.
    for (const Json& bad : {Json{{"a", nullptr}}, Json{{"a", "bell \x07"}}, Json{{"a", "bad \xff utf-8"}}}) {
        auto error = writePropertyList(path, bad);
        // The replace handler lets a value holding invalid UTF-8 be printed in the failure
        // message.
        ASSERT_TRUE(error) << bad.dump(-1, ' ', false, Json::error_handler_t::replace);
        EXPECT_EQ(error->domain, kPropertyListErrorDomain);
    }
    EXPECT_EQ(readPropertyList(path), (Json{{"kept", 1}}));
}

TEST(PropertyListTest, NestingBeyondTheLimitIsRefusedNotACrash) {
    const auto nested = [](std::size_t depth) {
        std::string xml = "<plist>";
        for (std::size_t i = 0; i < depth; ++i) xml += "<array>";
        for (std::size_t i = 0; i < depth; ++i) xml += "</array>";
        return xml + "</plist>";
    };
    // kMaxNestingDepth arrays are read, and one more is refused.
    const auto depth = static_cast<std::size_t>(kMaxNestingDepth);
    EXPECT_TRUE(parsePropertyList(nested(depth)));
    EXPECT_FALSE(parsePropertyList(nested(depth + 1)));

    TempFolder folder;
    const std::string path = folder / "deep.plist";
    // 200,000 levels must be refused with a single log line instead of crashing.
    ASSERT_FALSE(FileManager::writeFileAtomically(path, nested(200'000)));
    platform::LogCapture log;
    EXPECT_FALSE(readPropertyList(path));
    EXPECT_EQ(log.lines(), std::vector<std::string>{"Property list nested too deeply, not read: " + path});

    // The writer goes no deeper than the readers.
    Json value = Json::array();
    // Wrapping the empty array depth times gives depth + 1 levels, one more than the writer
    // allows; value[0] has exactly depth levels and is written.
    for (std::size_t i = 0; i < depth; ++i) value = Json::array({std::move(value)});
    EXPECT_FALSE(serializePropertyList(value));
    EXPECT_TRUE(serializePropertyList(value[0]));
}
