#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Json.h"
#include "platform/core/Url.h"
#include "platform/core/Xml.h"
#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/ViewController.h"
#include "shell/BRSPluginHost.h"
#include "shell/BRSScreenOrientationDelegate.h"
#include "shell/BRSSettings.h"
#include "shell/BRSUserAgentUtil.h"
#include "shell/internal/BRSPluginMap.h"

class BRSCommandDelegate;
class BRSCommandDelegateImpl;
class BRSCommandQueue;
class BRSPlugin;
class BRSWebViewEngineProtocol;

using BRSPluginObjects = std::map<std::string, std::shared_ptr<BRSPlugin>>;

// The shell's one view controller: owner of the engine, the command queue, the command delegate,
// the settings and the plugin instances.
//
// Plugins and engines see it as a BRSPluginHost (BRSPlugin::viewController()); the rest of this
// class is for the shell, the app and tests.
// Threading: main thread only; the public entry points check it in debug builds.
// Lifetime: created and owned by the app delegate (tests: by the harness); init() once after
// creation, then viewDidLoad() when the view loads. It owns its engine, command queue, command
// delegate and plugins, which hold it weakly. teardown() (also run by the destructor) disposes of
// the plugins, releases the user-agent lock and detaches the web view; it is idempotent.
class BRSViewController : public BRSPluginHost, public BRSScreenOrientationDelegate {
public:
    BRSViewController() = default;
    ~BRSViewController() override;

    // Initialisers: each runs the shared initialisation once per instance.
    virtual void init();

    // --- start-up and page loading
    void viewDidLoad() override;
    std::optional<platform::Url> appUrl();
    std::optional<platform::Url> errorURL() override;
    std::string userAgent() override;
    void setLockToken(std::int64_t token);
    std::shared_ptr<platform::View> newBriselViewWithFrame(const platform::Rect& frame);
    // Makes the engine and its web view and puts the view at the back of the controller's view.
    void addEngineWebView();
    static std::optional<platform::Color> colorFromColorString(const std::string& text);
    static std::vector<int> parseInterfaceOrientations(const std::optional<platform::Json>& names);
    void printVersion();
    void printMultitaskingInfo();

    // --- configuration
    std::optional<std::string> configFilePath() const;
    void parseSettingsWithParser(platform::XmlParserDelegate& delegate) override;
    void loadSettings();

    // --- plugin registry
    std::shared_ptr<BRSPlugin> getCommandInstance(const std::string& pluginName) override;
    void registerPlugin(const std::shared_ptr<BRSPlugin>& plugin, const std::string& className);
    void registerPluginWithPluginName(const std::shared_ptr<BRSPlugin>& plugin, const std::string& pluginName);
    std::optional<std::string> appURLScheme() const;

    // --- life cycle
    bool checkAndReinitViewUrl();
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
    std::shared_ptr<BRSScreenOrientationDelegate> screenOrientationDelegate() override { return sharedSelf(); }

    // Teardown (the object model's destruction); idempotent. Runs from the destructor too.
    void teardown();

    // --- fields
    std::shared_ptr<BRSWebViewEngineProtocol> webViewEngine() const override { return webViewEngine_; }
    void setWebViewEngine(std::shared_ptr<BRSWebViewEngineProtocol> engine) { webViewEngine_ = std::move(engine); }
    std::shared_ptr<BRSCommandDelegate> commandDelegate() const override;
    std::shared_ptr<BRSCommandQueue> commandQueue() const override { return commandQueue_; }
    bool executeCommand(const BRSInvokedUrlCommand& command) override;
    BRSUserAgentLock& userAgentLock() override { return userAgentLock_; }
    bool initialized() const { return initialized_; }
    const std::vector<int>& supportedOrientations() const { return supportedOrientations_; }
    void setSupportedOrientations(std::vector<int> orientations) { supportedOrientations_ = std::move(orientations); }
    const BRSPluginObjects& pluginObjects() const { return pluginObjects_; }
    std::vector<std::shared_ptr<BRSPlugin>> registeredPlugins() const override;
    BRSPluginMapRef pluginsMap() const { return pluginsMap_; }
    BRSStartupPluginNamesRef startupPluginNames() const { return startupPluginNames_; }
    BRSSettingsRef settings() const override { return settings_; }
    const std::string& wwwFolderName() const override { return wwwFolderName_; }
    void setWwwFolderName(std::string name) { wwwFolderName_ = std::move(name); }
    const std::string& startPage() const { return startPage_; }
    void setStartPage(std::string page) { startPage_ = std::move(page); }
    const std::string& configFile() const { return configFile_; }
    void setConfigFile(std::string file) { configFile_ = std::move(file); }
    const std::optional<std::string>& baseUserAgent() const { return baseUserAgent_; }
    void setBaseUserAgent(std::optional<std::string> agent) { baseUserAgent_ = std::move(agent); }
    std::shared_ptr<platform::View> webView() const override;

protected:
    // The initialisation every initialiser shares; runs once per instance.
    void commonInit();

private:
    std::shared_ptr<BRSViewController> sharedSelf() {
        return std::static_pointer_cast<BRSViewController>(shared_from_this());
    }
    void storePlugin(const std::shared_ptr<BRSPlugin>& plugin, const std::string& name);

private:
    std::shared_ptr<BRSWebViewEngineProtocol> webViewEngine_;
    std::shared_ptr<BRSCommandDelegateImpl> commandDelegate_;
    std::shared_ptr<BRSCommandQueue> commandQueue_;
    std::optional<std::string> userAgent_;
    BRSUserAgentLock userAgentLock_;
    bool initialized_ = false;
    std::vector<int> supportedOrientations_;
    BRSPluginObjects pluginObjects_;
    std::vector<std::string> registrationOrder_;
    BRSPluginMapRef pluginsMap_ = std::make_shared<BRSPluginMap>();
    BRSStartupPluginNamesRef startupPluginNames_ = std::make_shared<BRSStartupPluginNames>();
    std::shared_ptr<platform::XmlParser> configParser_;
    BRSSettingsRef settings_ = std::make_shared<BRSSettings>();
    std::string wwwFolderName_;
    std::string startPage_;
    std::optional<platform::Url> openURL_;
    std::optional<std::string> baseUserAgent_;
    std::string configFile_;
    bool tornDown_ = false;
};
