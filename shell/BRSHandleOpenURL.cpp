/*
 * Delivers opened URLs to the page. pluginInitialize subscribes to two notifications. An arriving
 * URL is stored, and once the page-load notification has been seen it is evaluated as a script
 * that calls handleOpenURL after deviceready. A URL that arrives before the first load waits in
 * url_, and a later one replaces it.
 */
#include "shell/BRSHandleOpenURL.h"

#include <string>

#include "platform/core/Json.h"
#include "shell/BRSNotifications.h"
#include "shell/BRSWebViewEngineProtocol.h"

void BRSHandleOpenURL::pluginInitialize() {
    auto& center = platform::NotificationCenter::defaultCenter();
    const std::weak_ptr<BRSHandleOpenURL> weakSelf = sharedAs<BRSHandleOpenURL>();
    const std::weak_ptr<const void> owner = weak_from_this();  // the base class removes them at the end
    center.addObserver(
        BRSPluginHandleOpenURLNotification, nullptr,
        [weakSelf](const platform::Notification& notification) {
            if (auto self = weakSelf.lock()) self->applicationLaunchedWithUrl(notification);
        },
        owner);
    center.addObserver(
        BRSPageDidLoadNotification, nullptr,
        [weakSelf](const platform::Notification& notification) {
            if (auto self = weakSelf.lock()) self->applicationPageDidLoad(notification);
        },
        owner);
}

void BRSHandleOpenURL::applicationLaunchedWithUrl(const platform::Notification& notification) {
    const auto url = notification.objectAs<platform::Url>();
    // A notification whose object is not a Url is ignored.
    if (!url) return;
    url_ = *url;
    // After the first load a URL is handed off at once and not kept.
    if (pageLoaded_) {
        processOpenUrl(*url_, true);
        url_.reset();
    }
}

void BRSHandleOpenURL::applicationPageDidLoad(const platform::Notification&) {
    pageLoaded_ = true;
    if (url_) {
        // The waiting URL is taken out before the hand-off, so a later load notification does not
        // deliver it a second time.
        const platform::Url url = *url_;
        url_.reset();
        processOpenUrl(url, true);
    }
}

void BRSHandleOpenURL::processOpenUrl(const platform::Url& url, bool pageLoaded) {
    if (!pageLoaded) {
        url_ = url;
        return;
    }
    const auto engine = webViewEngine();
    const auto script = handOffScript(url.absoluteString());
    // Without an engine, or when the text cannot be made into a script, nothing runs and the URL
    // is not kept for another try.
    if (engine && script) engine->evaluateJavaScript(*script, nullptr);
}

std::optional<std::string> BRSHandleOpenURL::handOffScript(std::string_view urlText) {
    // A JSON string literal with the line separators escaped too: one string whatever the text holds.
    std::string literal;
    try {
        literal = platform::toScriptSafeJson(platform::Json(std::string(urlText)));
    } catch (const platform::Json::exception&) {
        return std::nullopt;
    }
    return "document.addEventListener('deviceready',function(){if(typeof handleOpenURL==='function'){handleOpenURL(" +
           literal + ");}});";
}
