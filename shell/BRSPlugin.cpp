/*
 * Wires the base plugin into the shell: initWithWebViewEngine subscribes the lifecycle hooks to
 * the default notification centre under the plugin's key and keeps the engine weakly, and the
 * destructor removes the observers under that key. The default hooks do nothing and the default
 * vote abstains, so a subclass overrides only what it needs. Resource lookups go through a bundle
 * named after the class the registry made, and webView and brs_scrollView reach the views through
 * the engine or by dynamic cast.
 */
#include "shell/BRSPlugin.h"

#include "platform/core/Bundle.h"
#include "platform/ui/Application.h"
#include "platform/ui/View.h"
#include "platform/web/LegacyWebView.h"
#include "platform/web/WebView.h"
#include "shell/BRSMainThread.h"
#include "shell/BRSNotifications.h"
#include "shell/BRSWebViewEngineProtocol.h"

namespace {

// The key under which a plugin's observers are registered (what the centre derives from the owner).
const void* observerKey(const BRSPlugin* plugin) { return static_cast<const BRSObject*>(plugin); }

}  // namespace

// Removes under the same key the centre derives from the owner given at subscription, so the
// observers added in initWithWebViewEngine go with the plugin.
BRSPlugin::~BRSPlugin() { platform::NotificationCenter::defaultCenter().removeObserver(observerKey(this)); }

void BRSPlugin::initWithWebViewEngine(const std::shared_ptr<BRSWebViewEngineProtocol>& engine) {
    BRS_ASSERT_MAIN_THREAD();
    auto& center = platform::NotificationCenter::defaultCenter();
    // The observers capture only this weak reference, so the centre never keeps the plugin alive;
    // a notification after destruction finds the lock empty and does nothing.
    std::weak_ptr<BRSPlugin> weakSelf = weakAs<BRSPlugin>();
    // Both this and weakAs need the plugin already owned by a shared_ptr: shared_from_this throws
    // std::bad_weak_ptr otherwise.
    std::weak_ptr<const void> owner = weak_from_this();

    // Captures center and owner by reference, which holds because the lambda is only called inside
    // this function.
    auto observe = [&](const std::string& name, const void* sender, auto hook) {
        center.addObserver(
            name, sender,
            [weakSelf, hook](const platform::Notification& notification) {
                if (auto self = weakSelf.lock()) hook(*self, notification);
            },
            owner);
    };
    observe(platform::UIApplicationWillTerminateNotification, nullptr,
            [](BRSPlugin& plugin, const platform::Notification&) { plugin.onAppTerminate(); });
    observe(platform::UIApplicationDidReceiveMemoryWarningNotification, nullptr,
            [](BRSPlugin& plugin, const platform::Notification&) { plugin.onMemoryWarning(); });
    observe(BRSPluginHandleOpenURLNotification, nullptr,
            [](BRSPlugin& plugin, const platform::Notification& notification) { plugin.handleOpenURL(notification); });
    observe(BRSPluginHandleOpenURLWithAppSourceAndAnnotationNotification, nullptr,
            [](BRSPlugin& plugin, const platform::Notification& notification) {
                plugin.handleOpenURLWithApplicationSourceAndAnnotation(notification);
            });
    // Resets only of the web view the engine shows now; of any web view when there is none.
    std::shared_ptr<platform::View> resetSender = engine ? engine->engineWebView() : nullptr;
    // The sender is fixed here, so a web view the engine shows later does not change which resets
    // reach the plugin.
    observe(BRSPluginResetNotification, static_cast<const void*>(resetSender.get()),
            [](BRSPlugin& plugin, const platform::Notification&) { plugin.onReset(); });

    // Held weakly, so webView() gives nullptr once the engine is gone.
    webViewEngine_ = engine;
}

// Only these two links are dropped; the subscriptions stay until the destructor, so a hook may
// still run after dispose and find viewController() giving nullptr.
void BRSPlugin::dispose() {
    viewController_.reset();
    commandDelegate_.reset();
}

// The URL and the opened-URL record are the object's only contents; the base class needs neither.
void BRSPlugin::handleOpenURL(const platform::Notification&) {}

void BRSPlugin::handleOpenURLWithApplicationSourceAndAnnotation(const platform::Notification&) {}

std::optional<bool> BRSPlugin::shouldOverrideLoadWithRequest(const platform::UrlRequest&, int) { return std::nullopt; }

const BRSPlugin::ActionTable& BRSPlugin::actionTable() const {
    static const ActionTable none;
    return none;
}

std::optional<std::string> BRSPlugin::pluginLocalizedString(const std::string& key) const {
    // Objects made directly have an empty class name and so no bundle.
    if (className().empty()) return std::nullopt;
    // Looks for "<className>.bundle" in the main bundle.
    auto bundlePath = platform::Bundle::main()->pathForResource(className(), "bundle");
    if (!bundlePath) return std::nullopt;
    return platform::Bundle(*bundlePath).localizedString(key);
}

std::optional<std::string> BRSPlugin::pluginImageResource(const std::string& name) const {
    if (className().empty() || name.empty()) return std::nullopt;
    auto bundle = platform::Bundle::main();
    const std::string folder = className() + ".bundle";
    // The exact name is tried first: "icon" then falls back to "icon.png", while a missing
    // "icon.jpg" gives nullopt with no fallback.
    if (auto path = bundle->pathForResource(name, "", folder)) return path;
    // An image named without extension is a PNG.
    if (name.find('.') == std::string::npos) return bundle->pathForResource(name, "png", folder);
    return std::nullopt;
}

std::shared_ptr<platform::View> BRSPlugin::webView() const {
    auto engine = webViewEngine();
    return engine ? engine->engineWebView() : nullptr;
}

std::shared_ptr<platform::ApplicationDelegate> BRSPlugin::appDelegate() const {
    return platform::Application::shared().delegate();
}

std::shared_ptr<platform::ScrollView> brs_scrollView(const std::shared_ptr<platform::View>& view) {
    // The older web view is tried first; any other view, nullptr included, gives nullptr.
    if (auto legacy = std::dynamic_pointer_cast<platform::LegacyWebView>(view)) return legacy->scrollView();
    if (auto modern = std::dynamic_pointer_cast<platform::WebView>(view)) return modern->scrollView();
    return nullptr;
}
