#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// UTF-8 <-> UTF-16. Malformed UTF-8 counts and converts as U+FFFD per bad sequence;
// unpaired surrogates convert to U+FFFD.
std::size_t utf16Length(std::string_view utf8);
std::u16string toUtf16(std::string_view utf8);
std::string fromUtf16(std::u16string_view utf16);

// The platform's text-to-number rules. All skip leading white space and never throw.

// True when, after an optional sign and leading zeros, the next character is Y or T (either case)
// or a digit 1 to 9: "TRUE", "yes", " 1", "-1", "007" are true; "on", "false", "0", "" are false.
bool textBoolValue(std::string_view text);
// The leading decimal number ([sign] digits [. digits] [e [sign] digits]) in single precision;
// 0 when the text does not begin with one, +-HUGE_VALF on overflow.
float textFloatValue(std::string_view text);
// The leading decimal integer ([sign] digits); 0 when none; INT_MAX / INT_MIN on overflow.
int textIntValue(std::string_view text);
// A hexadecimal number with an optional "0x"/"0X"; nullopt when no digit follows;
// UINT_MAX on overflow.
[[nodiscard]] std::optional<unsigned> scanHexInt(std::string_view text);

// Locale-independent Unicode case mapping (full mappings: "ß" upper-cases to "SS").
std::string toLower(std::string_view text);
std::string toUpper(std::string_view text);
// Equal after Unicode case folding ("Straße" equals "STRASSE").
bool equalsIgnoringCase(std::string_view a, std::string_view b);

// The text with its control characters (U+0000 to U+001F and U+007F) written as JSON writes
// them ("\\n", "\\t", "\\r", otherwise "\\u" and four hex digits), so that it stays one whole line.
std::string escapeControlCharacters(std::string_view text);

}  // namespace platform
