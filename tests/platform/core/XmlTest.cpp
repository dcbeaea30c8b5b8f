/*
 * Tests the event-driven XML parser through a Recorder delegate that turns each callback into one
 * line of text, so a whole parse can be compared as a list. eventsOf parses a string and checks
 * that parse() and parserError() agree on success. The tests cover event order and attribute
 * decoding from a file, stopping at the first error while keeping earlier events, and that
 * external entities and DTDs are not loaded.
 */
#include <gtest/gtest.h>

#include "platform/core/FileManager.h"
#include "platform/core/Xml.h"
#include "tests/support/platform/TempFolder.h"

using namespace platform;

namespace {

// Writes every event as one line.
class Recorder final : public XmlParserDelegate {
public:
    // One entry per document, element or error callback; character data goes to text instead, so
    // whitespace between elements stays out of the event list.
    std::vector<std::string> events;
    std::string text;

    void parserDidStartDocument(XmlParser&) override { events.push_back("start"); }
    void parserDidEndDocument(XmlParser&) override { events.push_back("end"); }
    void didStartElement(XmlParser&, const std::string& name, const XmlAttributes& attributes) override {
        std::string line = "<" + name;
        // Attributes print as key=value without quotes; the expected lines show them coming back
        // ordered by name, not as written.
        for (const auto& [key, value] : attributes) line += " " + key + "=" + value;
        events.push_back(line + ">");
    }
    void didEndElement(XmlParser&, const std::string& name) override { events.push_back("</" + name + ">"); }
    void foundCharacters(XmlParser&, const std::string& chars) override { text += chars; }
    // Every error must carry the XML parser domain and a description; the event list records only
    // that one occurred.
    void parseErrorOccurred(XmlParser&, const Error& error) override {
        events.push_back("error");
        EXPECT_EQ(error.domain, kXmlParserErrorDomain);
        EXPECT_FALSE(error.description.empty());
    }
};

std::vector<std::string> eventsOf(const std::string& xml, bool expectOk) {
    auto parser = XmlParser::fromData(xml);
    Recorder recorder;
    parser->setDelegate(&recorder);
    // A true parse() and an empty parserError() must go together, in either direction.
    EXPECT_EQ(parser->parse(), expectOk) << xml;
    EXPECT_EQ(parser->parserError().has_value(), !expectOk);
    return recorder.events;
}

}  // namespace

TEST(XmlTest, ReportsEventsInDocumentOrderWithAttributes) {
    TempFolder folder;
    std::string path = folder / "config.xml";
    ASSERT_FALSE(FileManager::writeFileAtomically(path, R"(<?xml version="1.0" encoding="UTF-8"?>
<widget id="x">
  <preference name="A" value="1 &amp; 2"/>
  <feature name="F"><param name="ios-package" value="P" onload="true"/></feature>
</widget>)"));
    auto parser = XmlParser::fromFile(path, UINT64_MAX);
    ASSERT_TRUE(parser);
    Recorder recorder;
    parser->setDelegate(&recorder);
    EXPECT_TRUE(parser->parse());
    // The &amp; entity arrives decoded as "&", and each self-closing tag gives both a start and an
    // end event.
    EXPECT_EQ(recorder.events, (std::vector<std::string>{
                                   "start", "<widget id=x>", "<preference name=A value=1 & 2>", "</preference>",
                                   "<feature name=F>", "<param name=ios-package onload=true value=P>", "</param>",
                                   "</feature>", "</widget>", "end"}));
    EXPECT_FALSE(parser->parse());  // a parser reads once

    // A missing file gives no parser at all, not one that fails to parse.
    EXPECT_EQ(XmlParser::fromFile(folder / "missing.xml", UINT64_MAX), nullptr);
}

TEST(XmlTest, StopsAtTheFirstErrorAndKeepsWhatWasRead) {
    // The mismatched </r> stops the parse: <a/> and <b> are reported, then one error, and neither
    // </b>, <c/> nor the end event follows.
    EXPECT_EQ(eventsOf("<r><a/><b></r><c/>", false),
              (std::vector<std::string>{"start", "<r>", "<a>", "</a>", "<b>", "error"}));
    // An empty document still reports its start before failing, but never its end.
    EXPECT_EQ(eventsOf("", false), (std::vector<std::string>{"start", "error"}));
    // A second root element is an error once the first is complete.
    EXPECT_EQ(eventsOf("<r/><second/>", false), (std::vector<std::string>{"start", "<r>", "</r>", "error"}));
    // A duplicate attribute fails the element before its start event is reported.
    EXPECT_EQ(eventsOf("<r a='1' a='2'/>", false), (std::vector<std::string>{"start", "error"}));
}

TEST(XmlTest, NeverLoadsExternalEntitiesOrDtds) {
    TempFolder folder;
    ASSERT_FALSE(FileManager::writeFileAtomically(folder / "secret.txt", "SECRET"));
    ASSERT_FALSE(FileManager::writeFileAtomically(folder / "defaults.dtd", "<!ATTLIST r leaked CDATA \"SECRET\">"));
    // Three routes to the outside files: an external general entity, an external DTD that would
    // default an attribute named "leaked", and an external parameter entity. The parse result is
    // not checked, only that nothing from the files shows up in text or in any event.
    const std::string documents[] = {
        "<!DOCTYPE r [<!ENTITY ext SYSTEM \"file://" + folder.path() + "/secret.txt\">]><r>&ext;</r>",
        "<!DOCTYPE r SYSTEM \"file://" + folder.path() + "/defaults.dtd\"><r/>",
        "<!DOCTYPE r [<!ENTITY % p SYSTEM \"file://" + folder.path() + "/defaults.dtd\"> %p;]><r/>",
    };
    for (const auto& xml : documents) {
        auto parser = XmlParser::fromData(xml);
        Recorder recorder;
        parser->setDelegate(&recorder);
        parser->parse();
        EXPECT_EQ(recorder.text.find("SECRET"), std::string::npos) << xml;
        for (const auto& event : recorder.events) EXPECT_EQ(event.find("leaked"), std::string::npos) << xml;
    }
}
