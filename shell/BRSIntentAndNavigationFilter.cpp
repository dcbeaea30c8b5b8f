/*
 * Reads allow-navigation and allow-intent entries from the settings XML into two whitelists and
 * decides each request with them. A URL on the navigation list loads in the web view. A URL only
 * on the intent list is handed to the application's opener, for link clicks and top-level loads
 * only. Anything else is refused and logged. The view controller's parser calls the callbacks in
 * order: start of document, then elements, then end of document or an error.
 */
#include "shell/BRSIntentAndNavigationFilter.h"

#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/ui/Application.h"

using platform::format;
using platform::log;

void BRSIntentAndNavigationFilter::pluginInitialize() {
    if (auto viewController = this->viewController()) viewController->parseSettingsWithParser(*this);
}

void BRSIntentAndNavigationFilter::parserDidStartDocument(platform::XmlParser&) {
    allowNavigations_ = {"file://"};
    allowIntents_.clear();
    parseFailed_ = false;
}

void BRSIntentAndNavigationFilter::didStartElement(platform::XmlParser&, const std::string& name,
                                                   const platform::XmlAttributes& attributes) {
    // After an error, later elements are ignored, so the whitelists built at the error keep what
    // was read up to that point.
    if (parseFailed_) return;
    std::vector<std::string>* list = name == "allow-navigation" ? &allowNavigations_
                                     : name == "allow-intent"   ? &allowIntents_
                                                                : nullptr;
    if (!list) return;
    // An element without href adds nothing; duplicates are kept as they come.
    if (auto href = attributes.find("href"); href != attributes.end()) list->push_back(href->second);
}

void BRSIntentAndNavigationFilter::parserDidEndDocument(platform::XmlParser&) {
    // After a failure the lists were already built in parseErrorOccurred and are not built again.
    if (!parseFailed_) buildWhitelists();
}

void BRSIntentAndNavigationFilter::parseErrorOccurred(platform::XmlParser&, const platform::Error&) {
    // The reader stops at the first error without an end of document; without whitelists every
    // navigation would be refused, so keep what was read instead.
    if (parseFailed_) return;
    parseFailed_ = true;
    buildWhitelists();
}

void BRSIntentAndNavigationFilter::buildWhitelists() {
    allowIntentsWhitelist_ = std::make_shared<BRSWhitelist>(allowIntents_);
    allowNavigationsWhitelist_ = std::make_shared<BRSWhitelist>(allowNavigations_);
}

BRSIntentAndNavigationFilterValue BRSIntentAndNavigationFilter::filterUrl(const platform::Url& url) const {
    return filterUrl(url, allowIntentsWhitelist_.get(), allowNavigationsWhitelist_.get());
}

BRSIntentAndNavigationFilterValue BRSIntentAndNavigationFilter::filterUrl(const platform::Url& url,
                                                                          const BRSWhitelist* intentsWhitelist,
                                                                          const BRSWhitelist* navigationsWhitelist) {
    // Both lists are asked. A missing whitelist, as before any parse, allows nothing. Navigation
    // wins over intent, so a URL on both lists loads in the web view.
    const bool navigationAllowed = navigationsWhitelist && navigationsWhitelist->URLIsAllowed(url, false);
    const bool intentAllowed = intentsWhitelist && intentsWhitelist->URLIsAllowed(url, false);
    if (navigationAllowed) return BRSIntentAndNavigationFilterValue::NavigationAllowed;
    if (intentAllowed) return BRSIntentAndNavigationFilterValue::IntentAllowed;
    return BRSIntentAndNavigationFilterValue::NoneAllowed;
}

bool BRSIntentAndNavigationFilter::shouldOpenURLRequest(const platform::UrlRequest& request, int navigationType) {
    // A link click always opens externally; of the other navigation types, only the "other" type
    // does.
    if (navigationType == kNavigationTypeLinkClicked) return true;
    if (navigationType != kNavigationTypeOther) return false;
    // Only a top-level navigation: a frame's request names another main document.
    return request.url && request.mainDocumentUrl &&
           request.mainDocumentUrl->absoluteString() == request.url->absoluteString();
}

bool BRSIntentAndNavigationFilter::shouldOverrideLoadWithRequest(const platform::UrlRequest& request,
                                                                 int navigationType,
                                                                 BRSIntentAndNavigationFilterValue filterValue) {
    switch (filterValue) {
        case BRSIntentAndNavigationFilterValue::NavigationAllowed:
            // Only this case lets the web view load the request; every other path returns false.
            return true;
        case BRSIntentAndNavigationFilterValue::IntentAllowed:
            if (request.url && shouldOpenURLRequest(request, navigationType))
                platform::Application::shared().openURL(*request.url);
            // The load is refused in the web view whether or not the application was asked to open
            // the URL.
            return false;
        case BRSIntentAndNavigationFilterValue::NoneAllowed:
            break;
    }
    std::optional<std::string> address;
    if (request.url) address = request.url->absoluteString();
    log(format("ERROR Internal navigation rejected - <allow-navigation> not set for url='%@'", address));
    // A link click logs both lines, since either list could have allowed it.
    if (navigationType == kNavigationTypeLinkClicked)
        log(format("ERROR External navigation rejected - <allow-intent> not set for url='%@'", address));
    return false;
}

std::optional<bool> BRSIntentAndNavigationFilter::shouldOverrideLoadWithRequest(const platform::UrlRequest& request,
                                                                                int navigationType) {
    // A request without a URL is allowed by neither list.
    const auto filterValue = request.url ? filterUrl(*request.url) : BRSIntentAndNavigationFilterValue::NoneAllowed;
    // The result is an optional, but this overload gives a value on every path.
    return shouldOverrideLoadWithRequest(request, navigationType, filterValue);
}
