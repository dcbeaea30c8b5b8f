// Property-list text: read, and what was read is written and read back unchanged.
#include "fuzz/FuzzSupport.h"
#include "platform/core/PropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quietLog();
    auto value = platform::parsePropertyList(fuzz::text(data, size));
    if (!value) return 0;
    auto written = platform::serializePropertyList(*value);
    if (!written) return 0;  // a value a property list cannot hold (a text with control characters)
    auto reread = platform::parsePropertyList(*written);
    fuzz::require(reread && *reread == *value);
    return 0;
}
