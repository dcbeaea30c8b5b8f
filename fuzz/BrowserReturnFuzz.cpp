// The browser window's return channel: the URL its page navigates to ("vek-iab://<id>/<JSON>"),
// read into the answer for the page, whose text the page must be able to read back.
#include <string>

#include "Plugins/in-app-browser/BRSInAppBrowser.h"
#include "Plugins/in-app-browser/BRSInAppBrowserWire.h"
#include "fuzz/FuzzSupport.h"
#include "platform/core/Url.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quietLog();
    const std::string input(fuzz::text(data, size));
    // The input as the whole URL, and as the path of a URL with a valid callback id.
    for (const std::string& text : {input, std::string(BRSInAppBrowserWire::kReturnScheme) + "://InAppBrowser1/" + input}) {
        const auto url = platform::Url::parse(text);
        if (!url) continue;
        const auto answer = BRSInAppBrowser::returnUrlAnswer(*url);
        fuzz::require(answer->status() == BRSCommandStatusOK || answer->status() == BRSCommandStatusJSONError);
        fuzz::require(platform::parseJson(answer->argumentsAsJSON()).has_value());
    }
    return 0;
}
