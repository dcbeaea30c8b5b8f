#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace platform {

// The one JSON-like value type: objects, arrays, texts, numbers, booleans, null and byte buffers.
using Json = nlohmann::json;
using Bytes = std::vector<std::uint8_t>;

// The platform's "is a number" test: booleans are numbers too.
inline bool isNumber(const Json& value) { return value.is_number() || value.is_boolean(); }

// Compact JSON text that is safe inside a script: no white space, non-ASCII kept as UTF-8,
// U+2028 and U+2029 written as escapes. Throws nlohmann::json::exception for invalid UTF-8.
// Byte buffers and non-finite numbers are not JSON: callers check for them first
// (brs_JSONString does).
std::string toScriptSafeJson(const Json& value);

// The deepest nesting of containers (JSON arrays and objects, property-list arrays and
// dictionaries) that any reader of outside text accepts and any writer goes into, so that no code
// that copies, compares or writes a value read from outside can exhaust the stack.
inline constexpr int kMaxNestingDepth = 512;

// Parses JSON text; nullopt when the text is not JSON (anything after the value is an error, a NUL
// included) or nests deeper than kMaxNestingDepth (the reason, with the position of a syntax error,
// then goes to `error` when given). The escape of a UTF-16 surrogate without its other
// half (script engines write a lone one as backslash, "u", "D800") reads as U+FFFD.
[[nodiscard]] std::optional<Json> parseJson(std::string_view text, std::string* error = nullptr);

}  // namespace platform
