/*
 * Declares the shell's single view controller, the rotation interface it answers, and the aliases
 * for its plugin containers. The controller owns the engine, the command queue and delegate, the
 * settings, and the plugins by name. It also keeps their registration order separately. The plugin
 * map, the start-up names and the settings are held by shared pointer, so other objects can share
 * the same containers. The user-agent lock token lives here as a plain field whose address is
 * handed out for BRSUserAgentUtil::releaseLock().
 */
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Url.h"
#include "platform/core/Json.h"
#include "platform/core/Xml.h"
#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/ViewController.h"
#include "shell/BRSSettings.h"

// Only declared here: the controller holds these by shared pointer, which needs no full definition
// in this header.
class BRSCommandDelegate;
class BRSCommandDelegateImpl;
class BRSCommandQueue;
class BRSPlugin;
class BRSWebViewEngineProtocol;

// Rotation questions that the shell's view controller and the browser window answer.
class BRSScreenOrientationDelegate {
public:
    // The virtual destructor lets an implementation be destroyed through this interface.
    virtual ~BRSScreenOrientationDelegate() = default;
    virtual unsigned supportedInterfaceOrientations() = 0;
    // nullopt: not answered (callers then use their own default).
    virtual std::optional<bool> shouldAutorotateToInterfaceOrientationAnswer(long /*orientation*/) { return std::nullopt; }
    virtual bool shouldAutorotate() = 0;
};

using BRSPluginMap = std::map<std::string, std::string>;
using BRSPluginMapRef = std::shared_ptr<BRSPluginMap>;
using BRSStartupPluginNames = std::vector<std::string>;
using BRSStartupPluginNamesRef = std::shared_ptr<BRSStartupPluginNames>;
using BRSPluginObjects = std::map<std::string, std::shared_ptr<BRSPlugin>>;

// The shell's one view controller: owner of the engine, the command queue, the command delegate,
// the settings and the plugin instances.
class BRSViewController : public platform::ViewController, public BRSScreenOrientationDelegate {
public:
    BRSViewController() = default;
    // Overrides the platform base's destructor, so destruction through that base also reaches
    // teardown().
    ~BRSViewController() override;

    // Initialisers: each runs the shared initialisation once per instance.
    virtual void init();

    // --- start-up and page loading
    void viewDidLoad() override;
    std::optional<platform::Url> appUrl();
    std::optional<platform::Url> errorURL();
    std::string userAgent();
    void setLockToken(std::int64_t token);
    std::shared_ptr<platform::View> newBriselViewWithFrame(const platform::Rect& frame);
    void createVekView();
    static std::optional<platform::Color> colorFromColorString(const std::string& text);
    static std::vector<int> parseInterfaceOrientations(const std::optional<platform::Json>& names);
    void printVersion();
    void printMultitaskingInfo();

    // --- configuration
    std::optional<std::string> configFilePath() const;
    void parseSettingsWithParser(platform::XmlParserDelegate& delegate);
    void loadSettings();

    // --- plugin registry
    std::shared_ptr<BRSPlugin> getCommandInstance(const std::string& pluginName);
    void registerPlugin(const std::shared_ptr<BRSPlugin>& plugin, const std::string& className);
    void registerPluginWithPluginName(const std::shared_ptr<BRSPlugin>& plugin, const std::string& pluginName);
    std::optional<std::string> appURLScheme() const;

    // --- life cycle
    bool checkAndReinitViewUrl();
    // Static and taking an optional, so it also answers for an absent URL.
    static bool isUrlEmpty(const std::optional<platform::Url>& url);
    void onAppWillTerminate();
    void onAppWillResignActive();
    void onAppWillEnterForeground();
    void onAppDidBecomeActive();
    void onAppDidEnterBackground();
    void didReceiveMemoryWarning() override;

    // --- view events
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewWillLayoutSubviews() override;
    void viewDidLayoutSubviews() override;
    void viewWillTransitionToSize(platform::Size size, const platform::TransitionCoordinator* coordinator) override;

    // --- orientation
    bool supportsOrientation(int orientation) const;
    unsigned supportedInterfaceOrientations() override;
    bool shouldAutorotate() override;

    // Teardown (the object model's destruction); idempotent. Runs from the destructor too.
    void teardown();

    // --- fields
    std::shared_ptr<BRSWebViewEngineProtocol> webViewEngine() const { return webViewEngine_; }
    // Replaces the engine; the previous one is released once nothing else shares it.
    void setWebViewEngine(std::shared_ptr<BRSWebViewEngineProtocol> engine) { webViewEngine_ = std::move(engine); }
    std::shared_ptr<BRSCommandDelegate> commandDelegate() const;
    std::shared_ptr<BRSCommandQueue> commandQueue() const { return commandQueue_; }
    // The address stays valid while the controller lives; releaseLock() zeroes the field through
    // it, so a 0 here means no lock is held.
    std::int64_t* userAgentLockToken() { return &userAgentLockToken_; }
    bool initialized() const { return initialized_; }
    const std::vector<int>& supportedOrientations() const { return supportedOrientations_; }
    void setSupportedOrientations(std::vector<int> orientations) { supportedOrientations_ = std::move(orientations); }
    // A mutable reference: additions and removals go straight into the map keyed by plugin name.
    BRSPluginObjects& pluginObjects() { return pluginObjects_; }
    // The plugin instances in the order their names were first registered (the order in which
    // plugins are asked to vote on navigations).
    std::vector<std::shared_ptr<BRSPlugin>> registeredPlugins() const;
    // The caller shares the controller's own map, so changes made through it are seen here too.
    BRSPluginMapRef pluginsMap() const { return pluginsMap_; }
    BRSStartupPluginNamesRef startupPluginNames() const { return startupPluginNames_; }
    BRSSettingsRef settings() const { return settings_; }
    const std::string& wwwFolderName() const { return wwwFolderName_; }
    void setWwwFolderName(std::string name) { wwwFolderName_ = std::move(name); }
    const std::string& startPage() const { return startPage_; }
    void setStartPage(std::string page) { startPage_ = std::move(page); }
    const std::string& configFile() const { return configFile_; }
    void setConfigFile(std::string file) { configFile_ = std::move(file); }
    const std::optional<std::string>& baseUserAgent() const { return baseUserAgent_; }
    void setBaseUserAgent(std::optional<std::string> agent) { baseUserAgent_ = std::move(agent); }
    std::shared_ptr<platform::View> webView() const;

protected:
    // Protected, so subclasses can reach the shared initialisation that the initialisers run.
    void __init();

private:
    // Private: plugins come in only through the public register methods.
    void storePlugin(const std::shared_ptr<BRSPlugin>& plugin, const std::string& name);

private:
    std::shared_ptr<BRSWebViewEngineProtocol> webViewEngine_;
    std::shared_ptr<BRSCommandDelegateImpl> commandDelegate_;
    std::shared_ptr<BRSCommandQueue> commandQueue_;
    std::optional<std::string> userAgent_;
    // 0 while no user-agent lock is held.
    std::int64_t userAgentLockToken_ = 0;
    bool initialized_ = false;
    // Empty until set.
    std::vector<int> supportedOrientations_;
    // std::map keeps these sorted by name, not by registration.
    BRSPluginObjects pluginObjects_;
    // Plugin names in first-registration order, which registeredPlugins() follows because the map
    // above is sorted by name.
    std::vector<std::string> registrationOrder_;
    // Created with the controller, so pluginsMap() is not null from the start; the two containers
    // below are created the same way.
    BRSPluginMapRef pluginsMap_ = std::make_shared<BRSPluginMap>();
    BRSStartupPluginNamesRef startupPluginNames_ = std::make_shared<BRSStartupPluginNames>();
    // Holding the parser here keeps it alive as long as the controller.
    std::shared_ptr<platform::XmlParser> configParser_;
    BRSSettingsRef settings_ = std::make_shared<BRSSettings>();
    std::string wwwFolderName_;
    std::string startPage_;
    std::optional<platform::Url> openURL_;
    std::optional<std::string> baseUserAgent_;
    std::string configFile_;
    // Set by teardown(), so a second call, such as the one from the destructor after an explicit
    // call, does nothing.
    bool tornDown_ = false;
};
