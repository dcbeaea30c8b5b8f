// Base64: any bytes survive a round trip; any text that decodes gives bytes whose encoding is
// that text up to the unused bits of its last group (which the decoder does not check).
#include <span>

#include "fuzz/FuzzSupport.h"
#include "platform/core/Base64.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    auto decoded = platform::base64Decode(platform::base64Encode(bytes));
    fuzz::require(decoded && std::equal(decoded->begin(), decoded->end(), bytes.begin(), bytes.end()));

    const auto text = fuzz::text(data, size);
    if (auto read = platform::base64Decode(text)) {
        const std::string again = platform::base64Encode(*read);
        fuzz::require(again.size() == text.size() && platform::base64Decode(again) == read);
        // Before "=", the last character carries bits that the bytes do not use.
        const auto padding = text.find('=');
        const auto exact = padding == std::string_view::npos ? text.size() : padding == 0 ? 0 : padding - 1;
        fuzz::require(text.substr(0, exact) == std::string_view(again).substr(0, exact));
    }
    return 0;
}
