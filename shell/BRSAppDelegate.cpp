/*
 * Sets up the shell's process. The constructor fixes the shared cookie policy and installs a new
 * shared URL cache. didFinishLaunching builds the window and puts the view controller at its root.
 * openURL turns URLs from other apps into two notifications that plugins observe, and a memory
 * warning empties the shared cache installed here.
 */
#include "shell/BRSAppDelegate.h"

#include "platform/core/NotificationCenter.h"
#include "platform/ui/CookieStorage.h"
#include "platform/ui/Screen.h"
#include "platform/ui/UrlCache.h"
#include "shell/BRSNotifications.h"
#include "shell/internal/BRSViewController.h"

BRSAppDelegate::BRSAppDelegate() {
    platform::CookieStorage::shared().setAcceptPolicy(platform::CookieAcceptPolicy::Always);
    platform::UrlCache::setShared(std::make_shared<platform::UrlCache>(8388608, 33554432, "nsurlcache"));
}

bool BRSAppDelegate::didFinishLaunching(platform::Application&, const platform::Json&) {
    window_ = std::make_shared<platform::Window>(platform::Screen::main().bounds());
    window_->setAutoresizesSubviews(true);
    // A view controller given earlier through setViewController is kept; only a missing one is
    // made and initialised here.
    if (!viewController_) {
        viewController_ = std::make_shared<BRSViewController>();
        viewController_->init();
    }
    window_->setRootViewController(viewController_);
    window_->makeKeyAndVisible();
    return true;
}

bool BRSAppDelegate::openURL(platform::Application&, const platform::Url& url, const platform::Json& options) {
    // An empty address posts nothing and reports the URL as not handled.
    if (url.absoluteString().empty()) return false;
    auto record = std::make_shared<BRSOpenedUrlRecord>(BRSOpenedUrlRecord{url, std::nullopt, std::nullopt});
    // The source application is kept only when it is a string, and the annotation whatever its
    // JSON type. Both stay nullopt when the options are not an object.
    if (options.is_object()) {
        auto source = options.find(platform::UIApplicationOpenURLOptionsSourceApplicationKey);
        if (source != options.end() && source->is_string()) record->sourceApplication = source->get<std::string>();
        auto annotation = options.find(platform::UIApplicationOpenURLOptionsAnnotationKey);
        if (annotation != options.end()) record->annotation = *annotation;
    }
    auto& center = platform::NotificationCenter::defaultCenter();
    // Two notifications for the same URL: the first carries only the URL, the second the record
    // with its source and annotation.
    center.post(BRSPluginHandleOpenURLNotification, std::make_shared<platform::Url>(url));
    center.post(BRSPluginHandleOpenURLWithAppSourceAndAnnotationNotification, record);
    return true;
}

std::optional<unsigned> BRSAppDelegate::supportedInterfaceOrientationsForWindow(platform::Application&,
                                                                                platform::Window*) {
    return 30u;
}

void BRSAppDelegate::didReceiveMemoryWarning(platform::Application&) {
    platform::UrlCache::shared()->removeAllCachedResponses();
}
