// config.xml text through the configuration reader and the navigation filter's reader, whose
// entries then decide a few URLs.
#include "fuzz/FuzzSupport.h"
#include "platform/core/Xml.h"
#include "shell/BRSIntentAndNavigationFilter.h"
#include "shell/internal/BRSConfigParser.h"

// Feeds the fuzz input as XML to two readers in turn, each with a fresh parser over the same text.
// First the configuration reader, whose settings are then looked up as a boolean and a float. Then
// the navigation filter, which judges three fixed URLs only after its own parse has filled its
// entries. Every result is discarded.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quietLog();
    const std::string xml(fuzz::text(data, size));

    BRSConfigParser config;
    auto parser = platform::XmlParser::fromData(xml);
    parser->setDelegate(&config);
    parser->parse();
    briselBoolSettingForKey(*config.settings(), "DisallowOverscroll", false);
    briselFloatSettingForKey(*config.settings(), "MinimumFontSize", 0);

    auto filter = std::make_shared<BRSIntentAndNavigationFilter>();
    auto filterParser = platform::XmlParser::fromData(xml);
    filterParser->setDelegate(filter.get());
    filterParser->parse();
    for (const char* text : {"https://example.com/a/b?c#d", "tel:123", "file:///www/index.html"}) {
        filter->filterUrl(*platform::Url::parse(text));
    }
    return 0;
}
