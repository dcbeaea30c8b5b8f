/*
 * Converts between XML property lists and Json values. Reading feeds XmlParser events into Reader,
 * which keeps a stack of open dicts and arrays, gathers each leaf's text and attaches each
 * finished value to the container on top; a document is accepted only when nothing failed and
 * exactly one root value remains. Writing walks the value recursively, one tab per level. Both
 * directions refuse more than kMaxNestingDepth nested containers.
 */
#include "platform/core/PropertyList.h"

#include <cerrno>
#include <charconv>
#include <vector>

#include "platform/core/Base64.h"
#include "platform/core/FileManager.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/core/Xml.h"

namespace platform {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

// The plus sign is dropped first because from_chars does not take one. The signed type is tried
// first, so "18446744073709551615" fails it and reads as an unsigned number; leftover text, as in
// "1.5", rejects the value.
std::optional<Json> integerValue(std::string_view text) {
    text = trimmed(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    const char* end = text.data() + text.size();
    std::int64_t value = 0;
    if (auto r = std::from_chars(text.data(), end, value); r.ec == std::errc() && r.ptr == end) return Json(value);
    std::uint64_t big = 0;  // beyond the signed range
    if (auto r = std::from_chars(text.data(), end, big); r.ec == std::errc() && r.ptr == end) return Json(big);
    return std::nullopt;
}

std::optional<Json> realValue(std::string_view text) {
    text = trimmed(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    const char* end = text.data() + text.size();
    double value = 0;
    if (auto r = std::from_chars(text.data(), end, value); r.ec == std::errc() && r.ptr == end) return Json(value);
    return std::nullopt;
}

std::optional<Json> dataValue(std::string_view text) {
    std::string compact;  // the file may wrap Base64 across lines
    compact.reserve(text.size());
    for (char c : text) {
        if (!isSpace(c)) compact.push_back(c);
    }
    auto bytes = base64Decode(compact);
    // Undecodable Base64 gives no value, which makes the whole document fail.
    if (!bytes) return std::nullopt;
    return Json::binary(std::move(*bytes));
}

// Builds the value from the reader's events; any element out of place marks the document bad.
class Reader final : public XmlParserDelegate {
public:
    // Only a finished document yields a value: no failure, a root, and every dict and array
    // closed.
    std::optional<Json> result() && {
        if (failed_ || !root_ || !stack_.empty()) return std::nullopt;
        return std::move(root_);
    }
    bool tooDeep() const { return tooDeep_; }

    void didStartElement(XmlParser&, const std::string& name, const XmlAttributes&) override {
        if (failed_) return;
        if (inLeaf_) {  // leaves hold text only
            failed_ = true;
            return;
        }
        // After a key's text has been moved out, text_ holds an unspecified value; clearing here
        // starts each leaf's text empty.
        text_.clear();
        if (name == "plist") {
            // The plist element may open only once, and only before any value or container.
            if (sawPlist_ || root_ || !stack_.empty()) failed_ = true;
            sawPlist_ = true;
        } else if (name == "dict" || name == "array") {
            // The stack holds the open containers, so once 512 are open the next one is refused;
            // tooDeep_ lets the caller log why.
            if (stack_.size() >= static_cast<std::size_t>(kMaxNestingDepth)) {
                failed_ = tooDeep_ = true;
                return;
            }
            stack_.push_back({name == "dict" ? Json::object() : Json::array(), std::nullopt});
        } else if (name == "key") {
            // A key is valid only directly inside a dict that has no key still waiting for its
            // value.
            if (stack_.empty() || !stack_.back().value.is_object() || stack_.back().key) failed_ = true;
            inLeaf_ = true;
        } else if (name == "string" || name == "integer" || name == "real" || name == "date" || name == "data" ||
                   name == "true" || name == "false") {
            inLeaf_ = true;  // its text is gathered until its end
        } else {
            failed_ = true;
        }
    }

    void foundCharacters(XmlParser&, const std::string& text) override {
        if (inLeaf_) text_ += text;
    }

    void didEndElement(XmlParser&, const std::string& name) override {
        // Once failed, nothing more is checked; this also guards the stack_.back() calls below,
        // since a key or container outside a dict or array would already have failed at its start.
        if (failed_) return;
        inLeaf_ = false;
        std::optional<Json> value;
        if (name == "plist") {
            return;
        } else if (name == "key") {
            stack_.back().key = std::move(text_);
            return;
        } else if (name == "dict" || name == "array") {
            if (stack_.back().key) failed_ = true;  // a key without its value
            value = std::move(stack_.back().value);
            stack_.pop_back();
        } else if (name == "string" || name == "date") {
            // Dates are kept as their text, not converted.
            value = Json(std::move(text_));
        } else if (name == "integer") {
            value = integerValue(text_);
        } else if (name == "real") {
            value = realValue(text_);
        } else if (name == "data") {
            value = dataValue(text_);
        } else if (name == "true" || name == "false") {
            // Any text inside true or false is ignored; the element's name alone gives the value.
            value = Json(name == "true");
        }
        text_.clear();
        if (!value) {
            failed_ = true;
            return;
        }
        add(std::move(*value));
    }

    void parseErrorOccurred(XmlParser&, const Error&) override { failed_ = true; }

private:
    struct Frame {
        Json value;
        std::optional<std::string> key;  // in a dict: the key read, waiting for its value
    };

    // A second top-level value fails the document. In a dict the pending key is used and then
    // cleared; a repeated key overwrites the earlier value, because operator[] assigns.
    void add(Json value) {
        if (stack_.empty()) {
            if (root_) failed_ = true;
            root_ = std::move(value);
        } else if (stack_.back().value.is_array()) {
            stack_.back().value.push_back(std::move(value));
        } else if (stack_.back().key) {
            stack_.back().value[*stack_.back().key] = std::move(value);
            stack_.back().key.reset();
        } else {
            failed_ = true;  // a value without a key
        }
    }

    std::vector<Frame> stack_;
    std::optional<Json> root_;
    std::string text_;
    bool inLeaf_ = false;
    bool sawPlist_ = false;
    bool failed_ = false;
    bool tooDeep_ = false;
};

// Whether the text is valid UTF-8 that XML 1.0 can carry (no control characters but tab, line
// feed and carriage return).
bool isXmlText(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
            ++i;
            continue;
        }
        // The lead byte gives the count of continuation bytes: 110xxxxx one, 1110xxxx two,
        // 11110xxx three; a stray continuation byte or a byte of 0xF8 and above is invalid.
        int extra = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        // The whole sequence must fit: in a two-byte text whose lead byte 0xC3 is at index 1, 1 +
        // 1 reaches the size and fails.
        if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size()) return false;
        // Keeps the lead byte's payload bits: 0x1F for one extra byte, 0x0F for two, 0x07 for
        // three.
        std::uint32_t code = c & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        static const std::uint32_t minimum[] = {0, 0x80, 0x800, 0x10000};
        // Rejects overlong forms (C0 80 decodes to 0, below 0x80), values past U+10FFFF,
        // surrogates, and U+FFFE and U+FFFF, which XML does not allow.
        if (code < minimum[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE ||
            code == 0xFFFF) {
            return false;
        }
        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

bool appendEscaped(std::string& out, std::string_view text) {
    // The whole text is checked before any byte is appended; quotes need no escape in element
    // text.
    if (!isXmlText(text)) return false;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '\r': out += "&#13;"; break;  // a raw one would read back as a line feed
            default: out += c;
        }
    }
    return true;
}

bool appendValue(std::string& out, const Json& value, int depth) {
    // depth is the container's level, with the root at 0, so at most 512 nested containers are
    // written, the same count the reader accepts.
    if ((value.is_object() || value.is_array()) && depth >= kMaxNestingDepth) return false;
    std::string indent(static_cast<std::size_t>(depth), '\t');
    out += indent;
    switch (value.type()) {
        case Json::value_t::object:
            if (value.empty()) {
                out += "<dict/>\n";
                return true;
            }
            out += "<dict>\n";
            // Keys are written in the object's order, which nlohmann::json keeps sorted.
            for (const auto& [key, item] : value.items()) {
                out += indent + "\t<key>";
                // A failure returns at once and leaves out half-written; serializePropertyList
                // then discards it.
                if (!appendEscaped(out, key)) return false;
                out += "</key>\n";
                if (!appendValue(out, item, depth + 1)) return false;
            }
            out += indent + "</dict>\n";
            return true;
        case Json::value_t::array:
            if (value.empty()) {
                out += "<array/>\n";
                return true;
            }
            out += "<array>\n";
            for (const auto& item : value) {
                if (!appendValue(out, item, depth + 1)) return false;
            }
            out += indent + "</array>\n";
            return true;
        case Json::value_t::string:
            out += "<string>";
            if (!appendEscaped(out, value.get_ref<const std::string&>())) return false;
            out += "</string>\n";
            return true;
        case Json::value_t::boolean:
            out += value.get<bool>() ? "<true/>\n" : "<false/>\n";
            return true;
        case Json::value_t::number_integer:
            out += "<integer>" + std::to_string(value.get<std::int64_t>()) + "</integer>\n";
            return true;
        case Json::value_t::number_unsigned:
            out += "<integer>" + std::to_string(value.get<std::uint64_t>()) + "</integer>\n";
            return true;
        case Json::value_t::number_float: {
            char buffer[64];
            auto r = std::to_chars(buffer, buffer + sizeof buffer, value.get<double>());  // shortest exact form
            out += "<real>" + std::string(buffer, r.ptr) + "</real>\n";
            return true;
        }
        case Json::value_t::binary:
            out += "<data>" + base64Encode(value.get_binary()) + "</data>\n";
            return true;
        default:
            return false;  // null and discarded values have no form here
    }
}

}  // namespace

namespace {

std::optional<Json> parse(std::string xml, bool& tooDeep) {
    auto parser = XmlParser::fromData(std::move(xml));
    Reader reader;
    parser->setDelegate(&reader);
    const bool parsed = parser->parse();
    // Taken before the parser's result is checked, so the too-deep case is reported whether or not
    // the parser itself succeeded.
    tooDeep = reader.tooDeep();
    if (!parsed) return std::nullopt;
    return std::move(reader).result();
}

}  // namespace

std::optional<Json> parsePropertyList(std::string_view xml) {
    bool tooDeep = false;
    // The too-deep flag is not used here: a deep document is simply nullopt, with nothing logged.
    return parse(std::string(xml), tooDeep);
}

std::optional<Json> readPropertyList(const std::string& path, Error* readError) {
    Error error;
    auto data = FileManager::contentsOfFile(path, kMaxPropertyListFileSize, &error);
    if (!data) {
        // A missing file is not an error: the result is nullopt, nothing is logged and readError
        // is left as it was. Other read failures are logged and reported.
        if (error.code != ENOENT) {
            log("Property list not read: " + error.description);
            if (readError) *readError = error;
        }
        return std::nullopt;
    }
    bool tooDeep = false;
    // A parse failure returns nullopt without setting readError.
    auto value = parse(std::move(*data), tooDeep);
    if (tooDeep) log(format("Property list nested too deeply, not read: %@", path));
    return value;
}

std::optional<std::string> serializePropertyList(const Json& value) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n";
    // Fails for a null anywhere in the value, nesting that is too deep, or a string or key that is
    // not XML-valid UTF-8.
    if (!appendValue(out, value, 0)) return std::nullopt;
    out += "</plist>\n";
    return out;
}

std::optional<Error> writePropertyList(const std::string& path, const Json& value) {
    auto text = serializePropertyList(value);
    if (!text) {
        return Error{kPropertyListErrorDomain, 1, "The value cannot be written as a property list: " + path};
    }
    return FileManager::writeFileAtomically(path, *text);
}

}  // namespace platform
