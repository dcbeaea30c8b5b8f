#include "platform/core/Json.h"

#include <algorithm>
#include <charconv>

namespace platform {

namespace {

// 1 for a byte that a JSON string cannot hold as it stands: outside 0x20-0x7E (the subtraction
// wraps below 0x20), a quote or a backslash. Plain byte arithmetic with no branch, so that the
// block loops below become vector instructions.
inline unsigned char isSpecial(unsigned char byte) {
    return static_cast<unsigned char>((static_cast<unsigned char>(byte - 0x20) > 0x5E) | (byte == '"') |
                                      (byte == '\\'));
}

// The index of the first byte of `text` from `from` on that isSpecial, or text.size(). Checked in
// blocks of a fixed size: Base64 data of several megabytes is the common long text.
std::size_t findSpecial(std::string_view text, std::size_t from) {
    constexpr std::size_t kBlock = 64;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t at = from;
    for (; at + kBlock <= text.size(); at += kBlock) {
        unsigned char found = 0;
        for (std::size_t i = 0; i < kBlock; ++i) found = static_cast<unsigned char>(found | isSpecial(bytes[at + i]));
        if (found) break;
    }
    for (; at < text.size(); ++at) {
        if (isSpecial(bytes[at])) return at;
    }
    return at;
}

// Whether a string goes into JSON text as it stands: printable ASCII with no quote or backslash.
bool isPlainAscii(std::string_view text) { return findSpecial(text, 0) == text.size(); }

// A string as JSON text; `value`, when given, is the JSON string holding it (saves a copy when
// the text needs escaping).
void appendString(std::string& out, const std::string& text, const Json* value = nullptr) {
    if (isPlainAscii(text)) {
        // Room for the text and for the rest of the answer around it, so a long text is copied
        // once and not again when the next characters regrow the buffer.
        out.reserve(out.size() + text.size() + 4096);
        out += '"';
        out += text;
        out += '"';
    } else if (value) {
        out += value->dump(-1, ' ', false, Json::error_handler_t::strict);
    } else {
        out += Json(text).dump(-1, ' ', false, Json::error_handler_t::strict);
    }
}

// A whole number as Json::dump writes it, without the serializer that dump sets up for each call.
template <typename Integer>
void appendDecimal(std::string& out, Integer number) {
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
}

// The compact text of a value, as Json::dump writes it, with plain ASCII strings (such as Base64
// data, the bulk of large answers) copied in one step rather than escaped byte by byte.
void appendCompact(std::string& out, const Json& value) {
    switch (value.type()) {
    case Json::value_t::string:
        appendString(out, value.get_ref<const std::string&>(), &value);
        return;
    case Json::value_t::array: {
        out += '[';
        bool first = true;
        for (const auto& element : value) {
            if (!first) out += ',';
            first = false;
            appendCompact(out, element);
        }
        out += ']';
        return;
    }
    case Json::value_t::object: {
        out += '{';
        bool first = true;
        for (const auto& [key, element] : value.items()) {
            if (!first) out += ',';
            first = false;
            appendString(out, key);
            out += ':';
            appendCompact(out, element);
        }
        out += '}';
        return;
    }
    case Json::value_t::number_integer:
        appendDecimal(out, value.get<std::int64_t>());
        return;
    case Json::value_t::number_unsigned:
        appendDecimal(out, value.get<std::uint64_t>());
        return;
    case Json::value_t::boolean:
        out += value.get<bool>() ? "true" : "false";
        return;
    case Json::value_t::null:
        out += "null";
        return;
    default:
        out += value.dump(-1, ' ', false, Json::error_handler_t::strict);
        return;
    }
}

}  // namespace

std::string toScriptSafeJson(const Json& value) {
    std::string text;
    appendCompact(text, value);
    // U+2028 is E2 80 A8 and U+2029 is E2 80 A9 in UTF-8; both end a line in older script engines.
    auto lineEnd = [&](std::size_t from) {
        for (auto at = text.find('\xE2', from); at != std::string::npos; at = text.find('\xE2', at + 1)) {
            if (at + 2 < text.size() && text[at + 1] == '\x80' && (text[at + 2] == '\xA8' || text[at + 2] == '\xA9'))
                return at;
        }
        return std::string::npos;
    };
    std::size_t at = lineEnd(0);
    if (at == std::string::npos) return text;
    std::string out;
    out.reserve(text.size() + 8);
    std::size_t done = 0;
    for (; at != std::string::npos; at = lineEnd(done)) {
        out.append(text, done, at - done);
        out += text[at + 2] == '\xA8' ? "\\u2028" : "\\u2029";
        done = at + 3;
    }
    out.append(text, done);
    return out;
}

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The UTF-16 unit of an escape of four hex digits (backslash, "u", digits) at `at`, or -1.
int escapedUnit(std::string_view text, std::size_t at) {
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return -1;
    int unit = 0;
    for (std::size_t i = at + 2; i < at + 6; ++i) {
        const int digit = hexDigit(text[i]);
        if (digit < 0) return -1;
        unit = unit * 16 + digit;
    }
    return unit;
}

bool isHighSurrogate(int unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(int unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Where a NUL outside a string stands, in the parser's terms.
std::string nulProblem(std::string_view text, std::size_t at) {
    const auto lineStart = text.find_last_of('\n', at == 0 ? std::string_view::npos : at - 1);
    const auto line = 1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n');
    const auto column = lineStart == std::string_view::npos ? at + 1 : at - lineStart;
    return "parse error at line " + std::to_string(line) + ", column " + std::to_string(column) +
           ": a NUL character outside a string";
}

// A string value that the parser would read one character at a time: long and plain (printable
// ASCII with no escape, such as the Base64 data of a byte buffer). `ordinal` counts the string
// values before it (keys not counted), in the order of the text.
struct LongString {
    std::size_t begin = 0;  // its first character, after the quote
    std::size_t end = 0;    // its closing quote
    std::size_t ordinal = 0;
};
constexpr std::size_t kLongString = 4096;

// Whether the string ending before `at` is an object's key: a colon follows it.
bool isKey(std::string_view text, std::size_t at) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) ++at;
    return at < text.size() && text[at] == ':';
}

// One pass over the text outside and inside strings: false, with the reason in `problem`, when
// containers nest too deeply or a NUL stands outside a string (the parser would take it for the
// end of the text and not read on); the escapes of lone surrogates are rewritten as that of U+FFFD
// (the same length) in `repaired`, which stays empty while there are none; long plain string
// values go to `longStrings`.
bool scan(std::string_view text, std::string& repaired, std::vector<LongString>& longStrings, std::string& problem) {
    int depth = 0;
    bool inString = false;
    std::size_t stringValues = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!inString) {
            if (c == '"') {
                // Plain characters are passed in blocks; the string ends here when the first
                // other one is its closing quote.
                const std::size_t plainEnd = findSpecial(text, i + 1);
                if (plainEnd < text.size() && text[plainEnd] == '"') {
                    if (!isKey(text, plainEnd + 1)) {
                        if (plainEnd - i - 1 >= kLongString) longStrings.push_back({i + 1, plainEnd, stringValues});
                        ++stringValues;
                    }
                    i = plainEnd;
                } else {
                    inString = true;
                    i = plainEnd - 1;  // on at the first character that is not plain
                }
            } else if (c == '[' || c == '{') {
                if (++depth > kMaxNestingDepth) {
                    problem = "Too many nested arrays or dictionaries";
                    return false;
                }
            } else if (c == ']' || c == '}') {
                --depth;
            } else if (c == '\0') {
                problem = nulProblem(text, i);
                return false;
            }
        } else if (c == '"') {
            inString = false;
            if (!isKey(text, i + 1)) ++stringValues;
        } else if (c == '\\') {
            const int unit = escapedUnit(text, i);
            if (unit < 0) {
                ++i;  // a one-letter escape (or a bad one, which the parser reports)
                continue;
            }
            if (isHighSurrogate(unit) && isLowSurrogate(escapedUnit(text, i + 6))) {
                i += 11;
                continue;
            }
            if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
                if (repaired.empty()) repaired.assign(text);
                repaired.replace(i, 6, "\\uFFFD");
            }
            i += 5;
        }
    }
    return true;
}

// Parses the text with each long string left empty, then gives each its characters in one step,
// as the parser reaches it. nullopt when the text does not parse (the caller then reads the whole
// text again for the reason).
std::optional<Json> parseWithLongStrings(std::string_view text, const std::vector<LongString>& longStrings) {
    std::string shortened;
    std::size_t done = 0;
    for (const auto& string : longStrings) {
        shortened.append(text.substr(done, string.begin - done));
        done = string.end;
    }
    shortened.append(text.substr(done));

    std::size_t ordinal = 0;
    auto next = longStrings.begin();
    Json value = Json::parse(
        shortened,
        [&](int, Json::parse_event_t event, Json& parsed) {
            if (event != Json::parse_event_t::value || !parsed.is_string()) return true;
            if (next != longStrings.end() && next->ordinal == ordinal) {
                parsed.get_ref<std::string&>().assign(text.data() + next->begin, next->end - next->begin);
                ++next;
            }
            ++ordinal;
            return true;
        },
        false);
    if (value.is_discarded() || next != longStrings.end()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<Json> parseJson(std::string_view text, std::string* error) {
    std::string repaired;
    std::string problem;
    std::vector<LongString> longStrings;
    if (!scan(text, repaired, longStrings, problem)) {
        if (error) *error = std::move(problem);
        return std::nullopt;
    }
    if (!repaired.empty()) text = repaired;
    if (!longStrings.empty()) {
        if (auto value = parseWithLongStrings(text, longStrings)) return value;
    }
    if (!error) {
        Json value = Json::parse(text, nullptr, false);
        if (value.is_discarded()) return std::nullopt;
        return value;
    }
    try {
        return Json::parse(text);
    } catch (const Json::exception& e) {
        *error = e.what();
        return std::nullopt;
    }
}

}  // namespace platform
