#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Url.h"
#include "platform/core/UrlRequest.h"
#include "platform/core/Xml.h"
#include "shell/BRSPlugin.h"
#include "shell/BRSWhitelist.h"

// What the filter allows for one URL.
enum class BRSIntentAndNavigationFilterValue : int {
    IntentAllowed = 0,      // in the intent whitelist only: handed to the system
    NavigationAllowed = 1,  // in the navigation whitelist (whatever the intent whitelist says)
    NoneAllowed = 2,        // in neither
};

// Decides, for every navigation of the main web view, whether it loads in the web view, is handed
// to the system (an intent), or is refused. Its rules are the href values of the "allow-navigation"
// and "allow-intent" elements of config.xml, which it reads again when it starts.
class BRSIntentAndNavigationFilter : public BRSPlugin, public platform::XmlParserDelegate {
public:
    // Navigation types as the engines number them.
    static constexpr int kNavigationTypeLinkClicked = 0;
    static constexpr int kNavigationTypeOther = 5;

    // Reads config.xml through the view controller with this object as the parser's delegate
    // (nothing is built when the view controller is not the shell's).
    void pluginInitialize() override;

    // --- parser events
    void parserDidStartDocument(platform::XmlParser& parser) override;
    void didStartElement(platform::XmlParser& parser, const std::string& name,
                         const platform::XmlAttributes& attributes) override;
    void parserDidEndDocument(platform::XmlParser& parser) override;
    // A malformed file still gives whitelists, built from the entries read before the error.
    void parseErrorOccurred(platform::XmlParser& parser, const platform::Error& error) override;

    // The value for a URL under this filter's whitelists.
    BRSIntentAndNavigationFilterValue filterUrl(const platform::Url& url) const;
    // A missing whitelist allows nothing.
    static BRSIntentAndNavigationFilterValue filterUrl(const platform::Url& url, const BRSWhitelist* intentsWhitelist,
                                                       const BRSWhitelist* navigationsWhitelist);

    // Whether an intent URL is handed to the system: for a link, or for an "other" navigation of the
    // top-level document.
    static bool shouldOpenURLRequest(const platform::UrlRequest& request, int navigationType);
    // The decision for a filter value: true loads in the web view. Hands intents to the system and
    // logs refusals.
    static bool shouldOverrideLoadWithRequest(const platform::UrlRequest& request, int navigationType,
                                              BRSIntentAndNavigationFilterValue filterValue);

    // The navigation vote.
    std::optional<bool> shouldOverrideLoadWithRequest(const platform::UrlRequest& request,
                                                      int navigationType) override;

    // --- fields
    const std::vector<std::string>& allowIntents() const { return allowIntents_; }
    void setAllowIntents(std::vector<std::string> entries) { allowIntents_ = std::move(entries); }
    const std::vector<std::string>& allowNavigations() const { return allowNavigations_; }
    void setAllowNavigations(std::vector<std::string> entries) { allowNavigations_ = std::move(entries); }
    // nullptr until config.xml has been read.
    std::shared_ptr<BRSWhitelist> allowIntentsWhitelist() const { return allowIntentsWhitelist_; }
    void setAllowIntentsWhitelist(std::shared_ptr<BRSWhitelist> whitelist) { allowIntentsWhitelist_ = std::move(whitelist); }
    std::shared_ptr<BRSWhitelist> allowNavigationsWhitelist() const { return allowNavigationsWhitelist_; }
    void setAllowNavigationsWhitelist(std::shared_ptr<BRSWhitelist> whitelist) {
        allowNavigationsWhitelist_ = std::move(whitelist);
    }

private:
    void buildWhitelists();

    std::vector<std::string> allowIntents_;
    std::vector<std::string> allowNavigations_{"file://"};
    std::shared_ptr<BRSWhitelist> allowIntentsWhitelist_;
    std::shared_ptr<BRSWhitelist> allowNavigationsWhitelist_;
    // Set by a parse error: the rest of that document is ignored (the whitelists are already built).
    bool parseFailed_ = false;
};
