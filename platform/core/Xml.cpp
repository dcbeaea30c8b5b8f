/*
 * Drives an Expat parser over an in-memory document and turns its callbacks into XmlParserDelegate
 * events. parse() builds a Session naming the parser and its delegate, installs it as Expat's user
 * data and feeds the text in chunks; the callbacks below cast it back and forward each event. An
 * error ends the loop, and its code, position and message become parserError() and a single
 * parseErrorOccurred.
 */
#include "platform/core/Xml.h"

#include <climits>
#include <expat.h>

#include "platform/core/FileManager.h"
#include "platform/core/Format.h"

namespace platform {
namespace {

// Expat's callbacks, forwarding to the parser's delegate.
struct Session {
    XmlParser* parser;
    XmlParserDelegate* delegate;
};

void onStartElement(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto* session = static_cast<Session*>(data);
    XmlAttributes map;
    // Expat passes attributes as alternating name and value pointers ending with a null name:
    // a="1" b="2" gives {a: 1, b: 2}.
    for (const XML_Char** a = attributes; a[0] && a[1]; a += 2) map.emplace(a[0], a[1]);
    session->delegate->didStartElement(*session->parser, name, map);
}

void onEndElement(void* data, const XML_Char* name) {
    auto* session = static_cast<Session*>(data);
    session->delegate->didEndElement(*session->parser, name);
}

void onCharacters(void* data, const XML_Char* text, int length) {
    auto* session = static_cast<Session*>(data);
    // The text is not null-terminated; only length bytes belong to this event.
    session->delegate->foundCharacters(*session->parser, std::string(text, static_cast<std::size_t>(length)));
}

}  // namespace

std::shared_ptr<XmlParser> XmlParser::fromFile(const std::string& path, std::uint64_t sizeLimit, Error* error) {
    auto data = FileManager::contentsOfFile(path, sizeLimit, error);
    if (!data) return nullptr;
    return fromData(std::move(*data));
}

std::shared_ptr<XmlParser> XmlParser::fromData(std::string data) {
    return std::shared_ptr<XmlParser>(new XmlParser(std::move(data)));
}

bool XmlParser::parse() {
    // parsed_ is set before any work, so even a parse that failed makes later calls return false.
    if (parsed_) return false;
    parsed_ = true;
    error_.reset();

    XmlParserDelegate noDelegate;
    // Without a delegate, the base class's no-op events are used, so no call below needs a null
    // check.
    Session session{this, delegate_ ? delegate_ : &noDelegate};
    XML_Parser expat = XML_ParserCreate("UTF-8");
    if (!expat) {
        error_ = Error{kXmlParserErrorDomain, XML_ERROR_NO_MEMORY, "out of memory"};
        session.delegate->parseErrorOccurred(*this, *error_);
        return false;
    }
    XML_SetUserData(expat, &session);
    // No external DTD or parameter entity is ever read. With no external-entity handler installed,
    // references to external general entities are skipped rather than loaded.
    XML_SetParamEntityParsing(expat, XML_PARAM_ENTITY_PARSING_NEVER);
    XML_SetElementHandler(expat, onStartElement, onEndElement);
    XML_SetCharacterDataHandler(expat, onCharacters);

    session.delegate->parserDidStartDocument(*this);
    bool ok = true;
    std::size_t offset = 0;
    constexpr std::size_t kChunk = 1 << 20;  // XML_Parse takes an int length
    do {
        // For 2.5 MiB of data the loop sends 1 MiB, 1 MiB, then 0.5 MiB flagged last; empty data
        // sends one zero-length final call.
        std::size_t length = std::min(kChunk, data_.size() - offset);
        bool last = offset + length == data_.size();
        ok = XML_Parse(expat, data_.data() + offset, static_cast<int>(length), last) == XML_STATUS_OK;
        offset += length;
    } while (ok && offset < data_.size());

    if (ok) {
        XML_ParserFree(expat);
        session.delegate->parserDidEndDocument(*this);
        return true;
    }
    // Code and position are read while the parser still exists; it is freed just after.
    XML_Error code = XML_GetErrorCode(expat);
    error_ = Error{kXmlParserErrorDomain, static_cast<long>(code),
                   format("line %lu, column %lu: %s", static_cast<unsigned long>(XML_GetCurrentLineNumber(expat)),
                          static_cast<unsigned long>(XML_GetCurrentColumnNumber(expat)), XML_ErrorString(code))};
    XML_ParserFree(expat);
    session.delegate->parseErrorOccurred(*this, *error_);
    return false;
}

}  // namespace platform
