#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/core/NotificationCenter.h"
#include "platform/core/UrlRequest.h"
#include "shell/BRSObject.h"
#include "shell/BRSPluginHost.h"

class BRSCommandDelegate;
class BRSInvokedUrlCommand;
class BRSWebViewEngineProtocol;
namespace platform {
class View;
class ScrollView;
class ApplicationDelegate;
}  // namespace platform

// The base class of every native plugin, the two web-view engines included.
//
// Threading: main thread only, except hasPendingOperation (any thread) and what a subclass says
// of its own members. Page actions, hooks and votes are called on the main thread.
// Lifetime: made by the class registry with the plain constructor (which stays trivial), then
// initWithWebViewEngine() (service plugins) or initWithFrame() (engines), then registered with
// the view controller, which sets viewController() and commandDelegate() and calls
// pluginInitialize(). The view controller owns the plugin; the plugin holds the view controller,
// command delegate and engine weakly, so each accessor may give nullptr once they are gone.
// dispose() runs at teardown; the plugin may outlive it (a task it posted may still hold it).
class BRSPlugin : public BRSObject {
public:
    using Action = std::function<void(BRSPlugin&, const BRSInvokedUrlCommand&)>;
    using ActionTable = std::unordered_map<std::string, Action>;

    ~BRSPlugin() override;

    // Subscribes the hooks to their notifications and stores the engine link. The shell creates
    // service plugins only through this (after the class's plain constructor).
    virtual void initWithWebViewEngine(const std::shared_ptr<BRSWebViewEngineProtocol>& engine);

    // Hooks.
    virtual void pluginInitialize() {}
    virtual void dispose();
    virtual void handleOpenURL(const platform::Notification& notification);
    virtual void handleOpenURLWithApplicationSourceAndAnnotation(const platform::Notification& notification);
    virtual void onAppTerminate() {}
    virtual void onMemoryWarning() {}
    virtual void onReset() {}

    // The navigation vote: nullopt when the plugin does not answer it (the base class does not).
    virtual std::optional<bool> shouldOverrideLoadWithRequest(const platform::UrlRequest& request, int navigationType);

    // The page actions this plugin offers: only these can be called from the page.
    virtual const ActionTable& actionTable() const;

    std::optional<std::string> pluginLocalizedString(const std::string& key) const;
    std::optional<std::string> pluginImageResource(const std::string& name) const;

    std::shared_ptr<platform::View> webView() const;
    std::shared_ptr<platform::ApplicationDelegate> appDelegate() const;

    std::shared_ptr<BRSWebViewEngineProtocol> webViewEngine() const { return webViewEngine_.lock(); }
    void setWebViewEngine(const std::shared_ptr<BRSWebViewEngineProtocol>& engine) { webViewEngine_ = engine; }
    // The shell's view controller, as far as plugins may use it (nullptr once it is gone).
    std::shared_ptr<BRSPluginHost> viewController() const { return viewController_.lock(); }
    virtual void setViewController(const std::shared_ptr<BRSPluginHost>& vc) { viewController_ = vc; }
    std::shared_ptr<BRSCommandDelegate> commandDelegate() const { return commandDelegate_.lock(); }
    virtual void setCommandDelegate(const std::shared_ptr<BRSCommandDelegate>& delegate) { commandDelegate_ = delegate; }
    bool hasPendingOperation() const { return hasPendingOperation_.load(); }
    void setHasPendingOperation(bool pending) { hasPendingOperation_.store(pending); }

protected:
    // Builds one entry of an action table from a member function of the plugin class P.
    template <typename P>
    static ActionTable::value_type action(std::string name, void (P::*method)(const BRSInvokedUrlCommand&)) {
        return {std::move(name), [method](BRSPlugin& plugin, const BRSInvokedUrlCommand& command) {
                    (static_cast<P&>(plugin).*method)(command);
                }};
    }

private:
    std::atomic<bool> hasPendingOperation_{false};
    std::weak_ptr<BRSWebViewEngineProtocol> webViewEngine_;
    std::weak_ptr<BRSPluginHost> viewController_;
    std::weak_ptr<BRSCommandDelegate> commandDelegate_;
};

// Any view's scroll view: the view's own when its class has one (both web views), else nullptr.
std::shared_ptr<platform::ScrollView> brs_scrollView(const std::shared_ptr<platform::View>& view);
