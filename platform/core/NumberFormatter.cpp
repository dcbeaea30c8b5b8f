/*
 * Parses locale-formatted decimal text with an ICU decimal formatter kept per thread, and accepts
 * the result only when the whole text was consumed.
 */
#include "platform/core/NumberFormatter.h"

#include <memory>
#include <string>

#include <unicode/fmtable.h>
#include <unicode/numfmt.h>
#include <unicode/parsepos.h>
#include <unicode/unistr.h>

namespace platform {

std::optional<double> parseDecimalNumber(std::string_view text, const std::string& localeIdentifier) {
    if (text.empty()) return std::nullopt;
    // Making a formatter is costly: each thread keeps the one of the last locale it used.
    thread_local std::string cachedLocale;
    thread_local std::unique_ptr<icu::NumberFormat> formatter;
    UErrorCode status = U_ZERO_ERROR;
    if (!formatter || cachedLocale != localeIdentifier) {
        formatter.reset(icu::NumberFormat::createInstance(icu::Locale(localeIdentifier.c_str()), UNUM_DECIMAL, status));
        cachedLocale = localeIdentifier;
        // The failed locale is still remembered but the formatter is null, so the next call tries
        // again to create it.
        if (U_FAILURE(status)) formatter.reset();
    }
    if (!formatter) return std::nullopt;
    const icu::UnicodeString input = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    icu::Formattable result;
    icu::ParsePosition position(0);
    formatter->parse(input, result, position);
    // A partial read fails: for "12abc" parsing stops before "a", so the index is below the
    // length. Both are counted in UTF-16 units.
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length()) return std::nullopt;
    status = U_ZERO_ERROR;
    const double value = result.getDouble(status);
    if (U_FAILURE(status)) return std::nullopt;
    return value;
}

}  // namespace platform
