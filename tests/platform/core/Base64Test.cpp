/*
 * Tests for the base64 encoder and decoder: the standard vectors both ways, refusal of malformed
 * text, and round trips of every byte value at each length remainder. Decoding gives an empty
 * optional for anything it refuses.
 */
#include <gtest/gtest.h>

#include "platform/core/Base64.h"

using namespace platform;

namespace {

// Copies the characters of the text as bytes.
Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

}  // namespace

TEST(Base64Test, EncodesAndDecodesTheStandardVectors) {
    // RFC 4648 test vectors, plus bytes that use the last two letters of the alphabet.
    const std::pair<Bytes, std::string> cases[] = {
        {bytesOf(""), ""},
        {bytesOf("f"), "Zg=="},
        {bytesOf("fo"), "Zm8="},
        {bytesOf("foo"), "Zm9v"},
        {bytesOf("foob"), "Zm9vYg=="},
        {bytesOf("fooba"), "Zm9vYmE="},
        {bytesOf("foobar"), "Zm9vYmFy"},
        {Bytes{0xFB, 0xFF, 0xBF}, "+/+/"},
        {Bytes{0x00, 0x00, 0x00, 0xFF}, "AAAA/w=="},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(base64Encode(bytes), text);
        EXPECT_EQ(base64Decode(text), bytes) << text;
    }
}

TEST(Base64Test, RejectsMalformedText) {
    // Refused: missing padding, padding in the wrong place or in the middle, whitespace, the
    // URL-safe letters '-' and '_', and non-ASCII bytes.
    for (std::string_view text : {"Zg", "Zg=", "Zm9vY", "Z===", "====", "Zg==Zg==", "Zm=v", "Zm9v\n", "Zm 9v",
                                  "Zm9-", "Zm9_", "Zm\xC3\xA9"}) {
        EXPECT_FALSE(base64Decode(text).has_value()) << text;
    }
}

TEST(Base64Test, RoundTripsEveryByteAtEveryLengthRemainder) {
    Bytes all(256 + 2);
    // Because 7 is odd, i * 7 modulo 256 gives each byte value once over the first 256 entries.
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::uint8_t>(i * 7);
    // Lengths 255, 256, 257 and 258 leave remainders 0, 1, 2 and 0 when divided by 3, covering
    // every padding case.
    for (std::size_t length : {255u, 256u, 257u, 258u}) {
        const Bytes bytes(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_EQ(base64Decode(base64Encode(bytes)), bytes) << length;
    }
}
