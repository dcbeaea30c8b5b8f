#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/core/NotificationCenter.h"
#include "platform/core/Url.h"
#include "shell/BRSPlugin.h"

// Hands the URLs posted with BRSPluginHandleOpenURLNotification to the page's global function
// handleOpenURL, once the first page has loaded; until then the last URL waits. No page actions.
class BRSHandleOpenURL : public BRSPlugin {
public:
    static constexpr const char* kClassName = "BRSHandleOpenURL";

    void pluginInitialize() override;
    void applicationLaunchedWithUrl(const platform::Notification& notification);
    void applicationPageDidLoad(const platform::Notification& notification);
    // Evaluates the hand-off script when the page has loaded; otherwise the URL waits.
    void processOpenUrl(const platform::Url& url, bool pageLoaded);
    // The script that hands this text to the page's handleOpenURL once "deviceready" has fired; the
    // text goes in as one string literal. nullopt when the text is not UTF-8.
    static std::optional<std::string> handOffScript(std::string_view urlText);

    const std::optional<platform::Url>& url() const { return url_; }
    void setUrl(std::optional<platform::Url> url) { url_ = std::move(url); }
    bool pageLoaded() const { return pageLoaded_; }
    void setPageLoaded(bool loaded) { pageLoaded_ = loaded; }

private:
    bool pageLoaded_ = false;
    std::optional<platform::Url> url_;
};
