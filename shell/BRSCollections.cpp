/*
 * Writes and reads JSON for the bridge. Values are first checked for byte buffers and non-finite
 * numbers, then written compactly with script-safe escaping for arrays and elements, or
 * pretty-printed for objects. Any failure is logged with the caller's error line and gives
 * nullopt. The two readers differ only in whether a bare top-level value is accepted.
 */
#include "shell/BRSCollections.h"

#include <cmath>

#include "platform/core/Format.h"
#include "platform/core/Log.h"

using platform::Json;

namespace {

// Why a value cannot be written as JSON, or nullopt when it can.
std::optional<std::string> unwritableReason(const Json& value) {
    switch (value.type()) {
    case Json::value_t::binary:
        return "Invalid type in JSON write (byte buffer)";
    case Json::value_t::number_float:
        if (!std::isfinite(value.get<double>())) return "Invalid number value (non-finite) in JSON write";
        return std::nullopt;
    case Json::value_t::array:
    case Json::value_t::object:
        // Walks every element of an array and every value of an object; the first unwritable one
        // found gives the reason.
        for (const auto& element : value) {
            if (auto reason = unwritableReason(element)) return reason;
        }
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

// Parses text, or gives the reason it is no JSON.
std::pair<std::optional<Json>, std::string> parse(std::string_view text) {
    std::string reason;
    auto value = platform::parseJson(text, &reason);
    return {std::move(value), std::move(reason)};
}

}  // namespace

namespace {

std::optional<std::string> write(const Json& value, bool pretty, const char* errorLine) {
    std::optional<std::string> reason = unwritableReason(value);
    if (!reason) {
        try {
            // With the strict error handler, dump throws on invalid UTF-8; the catch below turns
            // that into a logged reason like the others.
            return pretty ? value.dump(2, ' ', false, Json::error_handler_t::strict) : platform::toScriptSafeJson(value);
        } catch (const Json::exception& e) {
            reason = e.what();
        }
    }
    platform::log(platform::format(errorLine, *reason));
    return std::nullopt;
}

constexpr const char* kArrayError = "NSArray JSONString error: %@";
constexpr const char* kDictionaryError = "NSDictionary JSONString error: %@";

}  // namespace

std::optional<std::string> brs_JSONString(const Json& value) {
    if (value.is_object()) return write(value, true, kDictionaryError);
    // A bare value such as a number is refused here, though brs_JSONStringAsElement writes it.
    if (!value.is_array()) {
        platform::log(platform::format(kArrayError, "Invalid top-level type in JSON write"));
        return std::nullopt;
    }
    return write(value, false, kArrayError);
}

std::optional<std::string> brs_JSONStringAsElement(const Json& value) {
    return write(value, false, kArrayError);
}

std::optional<Json> brs_JSONObject(std::string_view text) {
    auto [value, reason] = parse(text);
    // A successful parse of a bare value, such as "42", is turned into a failure, so the log line
    // below reports it with the text.
    if (value && !value->is_array() && !value->is_object()) {
        value.reset();
        reason = "JSON text did not start with array or object";
    }
    if (!value) platform::log(platform::format("NSString JSONObject error: %@, Malformed Data: %@", reason, text));
    return value;
}

std::optional<Json> brs_JSONFragment(std::string_view text) {
    auto [value, reason] = parse(text);
    if (!value) platform::log(platform::format("NSString JSONObject error: %@", reason));
    return value;
}
