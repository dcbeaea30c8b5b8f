// The in-app browser's options text, as the page passes it to "open", through the options reader
// and the window's style lookups.
#include <string>

#include "Plugins/in-app-browser/BRSInAppBrowserOptions.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quietLog();
    const auto options = BRSInAppBrowserOptions::parseOptions(std::string(fuzz::text(data, size)));
    fuzz::require(options != nullptr);
    const int presentation = options->modalPresentationStyle();
    const int transition = options->modalTransitionStyle();
    fuzz::require(presentation >= 0 && presentation <= 2 && transition >= 0 && transition <= 2);
    return 0;
}
