#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/core/Json.h"

namespace platform {

// Standard Base64 (basic alphabet, "=" padding, no line breaks).
std::string base64Encode(std::span<const std::uint8_t> bytes);

// The length of the Base64 text of `size` bytes.
constexpr std::size_t base64EncodedLength(std::size_t size) { return (size + 2) / 3 * 4; }
// Writes the Base64 text of `bytes` to `out`, which holds base64EncodedLength(bytes.size())
// characters; its contents before the call do not matter (it may be uninitialised).
void base64EncodeInto(std::span<const std::uint8_t> bytes, char* out);

// Inverse of base64Encode: the length must be a multiple of four, "=" may only pad the end, and
// any other character (white space included) makes the text invalid: nullopt. The unused low bits
// of a padded last group are ignored, as other encoders may leave them set.
[[nodiscard]] std::optional<Bytes> base64Decode(std::string_view text);

}  // namespace platform
