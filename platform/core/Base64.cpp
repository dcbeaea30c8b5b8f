#include "platform/core/Base64.h"

#include <array>
#include <cstring>

namespace platform {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Two output characters per 12 input bits: halves the table look-ups of the encoder's inner loop.
struct PairTable {
    std::array<std::uint16_t, 4096> pairs{};
    constexpr PairTable() {
        for (unsigned i = 0; i < 4096; ++i) {
            // Stored in memory order (first character first) whatever the byte order.
            const char pair[2] = {kAlphabet[i >> 6], kAlphabet[i & 63]};
            pairs[i] = static_cast<std::uint16_t>(static_cast<unsigned char>(pair[0]) |
                                                  static_cast<unsigned char>(pair[1]) << 8);
        }
    }
};

// Decoding tables: each character's six bits already shifted into place for its position in a
// group of four, so a group is four look-ups ORed together. kInvalid marks characters outside the
// alphabet; it survives the OR, so one test per group finds any of them.
constexpr std::uint32_t kInvalid = 0x01000000;

struct DecodeTables {
    std::array<std::array<std::uint32_t, 256>, 4> shifted{};
    constexpr DecodeTables() {
        for (auto& table : shifted) table.fill(kInvalid);
        for (unsigned v = 0; v < 64; ++v) {
            const auto c = static_cast<unsigned char>(kAlphabet[v]);
            for (unsigned pos = 0; pos < 4; ++pos) shifted[pos][c] = v << (18 - 6 * pos);
        }
    }
};

constexpr PairTable kPairs;
constexpr DecodeTables kDecode;

void putPair(char* out, unsigned index) {
    std::memcpy(out, &kPairs.pairs[index], 2);
}

}  // namespace

std::string base64Encode(std::span<const std::uint8_t> bytes) {
    std::string out;
#if defined(__cpp_lib_string_resize_and_overwrite)
    out.resize_and_overwrite(base64EncodedLength(bytes.size()), [&](char* buffer, std::size_t size) {
        base64EncodeInto(bytes, buffer);
        return size;
    });
#else
    // Without a way to size a text uninitialised, the zero-fill costs one pass over the output.
    out.resize(base64EncodedLength(bytes.size()));
    base64EncodeInto(bytes, out.data());
#endif
    return out;
}

void base64EncodeInto(std::span<const std::uint8_t> bytes, char* out) {
    const std::size_t groups = bytes.size() / 3;
    const std::size_t rest = bytes.size() % 3;
    const std::uint8_t* in = bytes.data();
    char* o = out;
    for (std::size_t g = 0; g < groups; ++g, in += 3, o += 4) {
        const unsigned triple = unsigned(in[0]) << 16 | unsigned(in[1]) << 8 | in[2];
        putPair(o, triple >> 12);
        putPair(o + 2, triple & 0xFFF);
    }
    if (rest) {
        const unsigned triple = unsigned(in[0]) << 16 | (rest == 2 ? unsigned(in[1]) << 8 : 0u);
        putPair(o, triple >> 12);
        if (rest == 2) {
            o[2] = kAlphabet[(triple >> 6) & 63];
        } else {
            o[2] = '=';
        }
        o[3] = '=';
    }
}

std::optional<Bytes> base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    if (text.empty()) return Bytes{};
    std::size_t padding = 0;
    if (text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;

    Bytes out(text.size() / 4 * 3 - padding);
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    std::uint8_t* o = out.data();
    const auto& t = kDecode.shifted;
    const std::size_t fullGroups = text.size() / 4 - (padding ? 1 : 0);
    for (std::size_t g = 0; g < fullGroups; ++g, in += 4, o += 3) {
        const std::uint32_t v = t[0][in[0]] | t[1][in[1]] | t[2][in[2]] | t[3][in[3]];
        if (v & kInvalid) return std::nullopt;
        o[0] = static_cast<std::uint8_t>(v >> 16);
        o[1] = static_cast<std::uint8_t>(v >> 8);
        o[2] = static_cast<std::uint8_t>(v);
    }
    if (padding) {
        // The last group: "xx==" or "xxx=". A "=" inside it anywhere else is invalid.
        std::uint32_t v = t[0][in[0]] | t[1][in[1]];
        if (padding == 1) v |= t[2][in[2]];
        if (v & kInvalid) return std::nullopt;
        o[0] = static_cast<std::uint8_t>(v >> 16);
        if (padding == 1) o[1] = static_cast<std::uint8_t>(v >> 8);
    }
    return out;
}

}  // namespace platform
