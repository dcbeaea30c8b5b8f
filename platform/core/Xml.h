#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Error.h"

namespace platform {

// Attributes of one element start, by name.
using XmlAttributes = std::map<std::string, std::string>;

class XmlParser;

// Receives the events of an XmlParser. Every event does nothing by default.
class XmlParserDelegate {
public:
    virtual ~XmlParserDelegate() = default;
    virtual void parserDidStartDocument(XmlParser&) {}
    virtual void parserDidEndDocument(XmlParser&) {}
    // `name` is the element's name as written (prefix included; namespaces are not processed).
    virtual void didStartElement(XmlParser&, const std::string& name, const XmlAttributes& attributes) {
        (void)name, (void)attributes;
    }
    virtual void didEndElement(XmlParser&, const std::string& name) { (void)name; }
    // Character data, possibly split across several calls.
    virtual void foundCharacters(XmlParser&, const std::string& text) { (void)text; }
    virtual void parseErrorOccurred(XmlParser&, const Error& error) { (void)error; }
};

inline constexpr const char* kXmlParserErrorDomain = "XmlParserErrorDomain";

// An event-driven XML reader. parse() runs synchronously on the calling thread and reports, in
// document order: start of document, element starts/ends and text, end of document.
//
// It stops at the first error: the delegate gets parseErrorOccurred() once, and after that no more
// element or text events and no end of document. What was reported before the error stands.
// Safe by construction: no DTD or external entity is ever loaded, so an entity that names a file
// or URL is not expanded.
class XmlParser {
public:
    // nullptr when the file cannot be read (FileManager::contentsOfFile, with its size limit);
    // the reason then goes to `error`.
    static std::shared_ptr<XmlParser> fromFile(const std::string& path, std::uint64_t sizeLimit, Error* error = nullptr);
    static std::shared_ptr<XmlParser> fromData(std::string data);

    // Not owned: the delegate must outlive parse().
    void setDelegate(XmlParserDelegate* delegate) { delegate_ = delegate; }
    XmlParserDelegate* delegate() const { return delegate_; }

    // True when the whole document was read without error. A parser parses once; later calls
    // return false.
    bool parse();
    // The error that stopped the last parse, if any.
    const std::optional<Error>& parserError() const { return error_; }

private:
    explicit XmlParser(std::string data) : data_(std::move(data)) {}

    std::string data_;
    XmlParserDelegate* delegate_ = nullptr;
    std::optional<Error> error_;
    bool parsed_ = false;
};

}  // namespace platform
