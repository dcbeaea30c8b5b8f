/*
 * Converts between UTF-8 and UTF-16 with ICU, parses numbers from text, maps case and escapes
 * control characters. Conversions and counting feed ICU through the chunk helpers, so each piece
 * fits its 32-bit lengths. The number parsers scan bytes by hand and clamp while accumulating, so
 * no intermediate overflows. The case functions work byte by byte on ASCII-only text and otherwise
 * go through UTF-16 and ICU.
 */
#include "platform/core/Text.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

namespace platform {
namespace {

// ICU takes 32-bit lengths: longer texts go through in pieces that end on a character boundary.
constexpr std::size_t kChunk = 1u << 30;

// Removes the next piece, at most kChunk bytes, from the front of rest and returns it; a shorter
// rest comes back whole.
std::string_view nextUtf8Chunk(std::string_view& rest) {
    std::size_t size = std::min(rest.size(), kChunk);
    if (size < rest.size()) {
        // Back up over continuation bytes so that no sequence is split (at most three).
        for (int i = 0; i < 3 && (static_cast<unsigned char>(rest[size]) & 0xC0) == 0x80; ++i) --size;
    }
    const auto chunk = rest.substr(0, size);
    rest.remove_prefix(size);
    return chunk;
}

std::u16string_view nextUtf16Chunk(std::u16string_view& rest) {
    std::size_t size = std::min(rest.size(), kChunk);
    // A cut that lands on a trailing surrogate moves back one unit, so the pair starts the next
    // chunk whole.
    if (size < rest.size() && U16_IS_TRAIL(rest[size])) --size;
    const auto chunk = rest.substr(0, size);
    rest.remove_prefix(size);
    return chunk;
}

void appendUtf16(std::u16string& out, std::string_view utf8) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    const auto srcLength = static_cast<int32_t>(utf8.size());
    // Preflight with no buffer: ICU only reports the needed length, and the second call writes
    // into the newly grown tail of out.
    u_strFromUTF8WithSub(nullptr, 0, &length, utf8.data(), srcLength, 0xFFFD, nullptr, &status);
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(length));
    // The preflight leaves U_BUFFER_OVERFLOW_ERROR in status, and ICU functions return at once on
    // a failing status, so it must be cleared.
    status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(out.data() + start, length, &length, utf8.data(), srcLength, 0xFFFD, nullptr, &status);
}

void appendUtf8(std::string& out, std::u16string_view utf16) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    const auto srcLength = static_cast<int32_t>(utf16.size());
    u_strToUTF8WithSub(nullptr, 0, &length, utf16.data(), srcLength, 0xFFFD, nullptr, &status);
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(length));
    status = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data() + start, length, &length, utf16.data(), srcLength, 0xFFFD, nullptr, &status);
}

bool isAscii(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }
char asciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The text after its leading white space (Unicode White_Space, line breaks included).
std::string_view skipWhiteSpace(std::string_view text) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    // U8_NEXT takes an int32_t length, so at most INT32_MAX bytes of white space are skipped.
    const auto length = static_cast<int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
    int32_t i = 0;
    while (i < length) {
        int32_t next = i;
        UChar32 c;
        U8_NEXT(s, next, length, c);
        // A malformed sequence gives c < 0 and ends the skip just as a non-space character does.
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        i = next;
    }
    return text.substr(static_cast<std::size_t>(i));
}

using CaseMapper = int32_t (*)(UChar*, int32_t, const UChar*, int32_t, const char*, UErrorCode*);

std::string mapCase(std::string_view text, CaseMapper mapper) {
    const std::u16string source = toUtf16(text);
    std::u16string mapped(source.size(), u'\0');
    UErrorCode status = U_ZERO_ERROR;
    // "" is the root locale: the same mapping whatever the process locale is.
    int32_t length = mapper(mapped.data(), static_cast<int32_t>(mapped.size()), source.data(),
                            static_cast<int32_t>(source.size()), "", &status);
    // The first try assumes the source's length; full mappings can grow it ("ß" to "SS"), and ICU
    // then returns the length it needs.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        mapped.resize(static_cast<std::size_t>(length));
        status = U_ZERO_ERROR;
        length = mapper(mapped.data(), length, source.data(), static_cast<int32_t>(source.size()), "", &status);
    }
    // On any other failure the input comes back unchanged, not empty.
    if (U_FAILURE(status)) return std::string(text);
    mapped.resize(static_cast<std::size_t>(length));
    return fromUtf16(mapped);
}

}  // namespace

std::size_t utf16Length(std::string_view utf8) {
    std::size_t total = 0;
    // Counts with ICU's preflight alone, so no UTF-16 copy is built; chunks end on character
    // boundaries, so the sum matches toUtf16's length.
    while (!utf8.empty()) {
        const auto chunk = nextUtf8Chunk(utf8);
        UErrorCode status = U_ZERO_ERROR;
        int32_t length = 0;
        u_strFromUTF8WithSub(nullptr, 0, &length, chunk.data(), static_cast<int32_t>(chunk.size()), 0xFFFD, nullptr,
                             &status);
        total += static_cast<std::size_t>(length);
    }
    return total;
}

std::u16string toUtf16(std::string_view utf8) {
    std::u16string result;
    while (!utf8.empty()) appendUtf16(result, nextUtf8Chunk(utf8));
    return result;
}

std::string fromUtf16(std::u16string_view utf16) {
    std::string result;
    while (!utf16.empty()) appendUtf8(result, nextUtf16Chunk(utf16));
    return result;
}

bool textBoolValue(std::string_view text) {
    text = skipWhiteSpace(text);
    // Sign and zeros go before the first character decides: "-0" and "000" end up empty and give
    // false, while "+0t" gives true.
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
    while (!text.empty() && text.front() == '0') text.remove_prefix(1);
    if (text.empty()) return false;
    const char c = text.front();
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

float textFloatValue(std::string_view text) {
    text = skipWhiteSpace(text);
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // The sign is set aside; parsing starts after it and the value is negated at the end.
    const std::size_t numberBegin = i;

    // Decimal exponent of the first significant digit, to tell overflow from underflow.
    long long magnitude = 0;
    bool seenDigit = false, seenSignificant = false;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        seenDigit = true;
        if (text[i] != '0') seenSignificant = true;
        // magnitude counts integer digits from the first nonzero one: "00120" gives 3.
        if (seenSignificant) ++magnitude;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        for (; i < text.size() && isDigit(text[i]); ++i) {
            seenDigit = true;
            // Fraction zeros before the first nonzero digit lower magnitude: "0.004" gives -2.
            if (!seenSignificant) {
                if (text[i] != '0') seenSignificant = true;
                else --magnitude;
            }
        }
    }
    // A lone sign or "." has no digit and gives 0 without calling from_chars.
    if (!seenDigit) return 0.0f;
    // The exponent is taken only when a digit follows 'e' and its optional sign; otherwise i stays
    // put, and "2e" and "2e+" parse as 2.
    if (i + 1 < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        bool negativeExponent = false;
        if (text[j] == '+' || text[j] == '-') negativeExponent = text[j++] == '-';
        if (j < text.size() && isDigit(text[j])) {
            long long exponent = 0;
            // Capping at 2^40 keeps a long digit run from overflowing; any exponent that large is
            // already far outside float range.
            for (; j < text.size() && isDigit(text[j]); ++j) exponent = std::min(exponent * 10 + (text[j] - '0'), 1LL << 40);
            magnitude += negativeExponent ? -exponent : exponent;
            i = j;
        }
    }

    // from_chars takes no "+" and never looks at the locale.
    float value = 0.0f;
    const auto result = std::from_chars(text.data() + numberBegin, text.data() + i, value, std::chars_format::general);
    // from_chars does not say which way the range was exceeded: "1e40" has magnitude 41 and gives
    // HUGE_VALF, while "1e-50" has -49 and gives 0.
    if (result.ec == std::errc::result_out_of_range) value = (seenSignificant && magnitude > 0) ? HUGE_VALF : 0.0f;
    return negative ? -value : value;
}

int textIntValue(std::string_view text) {
    text = skipWhiteSpace(text);
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        // Clamping at INT_MAX + 1 avoids overflow and still lets a negative text reach INT_MIN
        // exactly; positive texts clamp below.
        value = std::min(value * 10 + (text[i] - '0'), static_cast<long long>(INT_MAX) + 1);
    }
    if (negative) return static_cast<int>(-value);  // -(INT_MAX + 1) is INT_MIN
    return static_cast<int>(std::min(value, static_cast<long long>(INT_MAX)));
}

std::optional<unsigned> scanHexInt(std::string_view text) {
    text = skipWhiteSpace(text);
    auto hexValue = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    // "0x" counts as a prefix only when a digit follows it; otherwise its "0" is the number.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && hexValue(text[2]) >= 0) {
        text.remove_prefix(2);
    }
    // Digits are read up to the first non-hex character; nullopt comes only when there is none at
    // all.
    if (text.empty() || hexValue(text.front()) < 0) return std::nullopt;
    unsigned long long value = 0;
    for (char c : text) {
        const int digit = hexValue(c);
        if (digit < 0) break;
        // Clamping at UINT_MAX + 1 keeps the 64-bit accumulator from overflowing on long input;
        // the return then turns that value into UINT_MAX.
        value = std::min(value * 16 + static_cast<unsigned>(digit), static_cast<unsigned long long>(UINT_MAX) + 1);
    }
    return value > UINT_MAX ? UINT_MAX : static_cast<unsigned>(value);
}

std::string toLower(std::string_view text) {
    if (isAscii(text)) {
        std::string result(text);
        for (char& c : result) c = asciiLower(c);
        return result;
    }
    return mapCase(text, u_strToLower);
}

std::string toUpper(std::string_view text) {
    if (isAscii(text)) {
        std::string result(text);
        for (char& c : result) c = asciiUpper(c);
        return result;
    }
    return mapCase(text, u_strToUpper);
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    // Two ASCII texts must have the same length; otherwise ICU's full folding compares them, where
    // lengths may differ.
    if (isAscii(a) && isAscii(b)) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (asciiLower(a[i]) != asciiLower(b[i])) return false;
        }
        return true;
    }
    const std::u16string ua = toUtf16(a);
    const std::u16string ub = toUtf16(b);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t order = u_strCaseCompare(ua.data(), static_cast<int32_t>(ua.size()), ub.data(),
                                           static_cast<int32_t>(ub.size()), U_FOLD_CASE_DEFAULT, &status);
    return U_SUCCESS(status) && order == 0;
}

std::string escapeControlCharacters(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes 0x80 and above pass through unchanged, so UTF-8 sequences stay intact.
        if (byte >= 0x20 && byte != 0x7F) {
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else {
            static constexpr char kHex[] = "0123456789abcdef";
            out += "\\u00";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        }
    }
    return out;
}

}  // namespace platform
