#include "platform/core/Json.h"

namespace platform {

std::string toScriptSafeJson(const Json& value) {
    std::string text = value.dump(-1, ' ', false, Json::error_handler_t::strict);
    // U+2028 is E2 80 A8 and U+2029 is E2 80 A9 in UTF-8; both end a line in older script engines.
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) == 0xE2 && i + 2 < text.size() &&
            static_cast<unsigned char>(text[i + 1]) == 0x80 &&
            (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
            out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
            i += 2;
        } else {
            out += text[i];
        }
    }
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

// One pass over the text outside and inside strings: false when containers nest too deeply;
// the escapes of lone surrogates are rewritten as that of U+FFFD (the same length) in `repaired`,
// which stays empty while there are none.
bool scan(std::string_view text, std::string& repaired) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!inString) {
            if (c == '"') {
                inString = true;
            } else if (c == '[' || c == '{') {
                if (++depth > kMaxNestingDepth) return false;
            } else if (c == ']' || c == '}') {
                --depth;
            }
        } else if (c == '"') {
            inString = false;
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

}  // namespace

std::optional<Json> parseJson(std::string_view text, std::string* error) {
    std::string repaired;
    if (!scan(text, repaired)) {
        if (error) *error = "Too many nested arrays or dictionaries";
        return std::nullopt;
    }
    if (!repaired.empty()) text = repaired;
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
