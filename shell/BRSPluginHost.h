#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Url.h"
#include "platform/ui/ViewController.h"
#include "shell/BRSSettings.h"

class BRSCommandDelegate;
class BRSCommandQueue;
class BRSInvokedUrlCommand;
class BRSPlugin;
class BRSScreenOrientationDelegate;
class BRSUserAgentLock;
class BRSWebViewEngineProtocol;
namespace platform {
class WebViewNavigationDelegate;
class WebViewUIDelegate;
class XmlParserDelegate;
}

// The shell's view controller as plugins and engines see it: a platform view controller (present,
// dismiss, status bar questions, associated values) plus what the shell lends them. Reach it with
// BRSPlugin::viewController(); BRSViewController is its one implementation, and its other members
// are the shell's own.
//
// Threading: main thread only, like every view controller.
// Lifetime: the view controller owns its engine and plugins; they hold it weakly and lock it at
// each use, so after teardown or destruction they see nullptr and do nothing.
class BRSPluginHost : public platform::ViewController {
public:
    // The command delegate and queue of this controller (nullptr before init()). The queue's class
    // is the shell's own: engines outside the shell hand it commands with executeCommand().
    virtual std::shared_ptr<BRSCommandDelegate> commandDelegate() const = 0;
    virtual std::shared_ptr<BRSCommandQueue> commandQueue() const = 0;
    // Runs a command of the page through the command queue; false when it did not run (no queue,
    // no such plugin or action).
    virtual bool executeCommand(const BRSInvokedUrlCommand& command) = 0;
    virtual std::shared_ptr<BRSWebViewEngineProtocol> webViewEngine() const = 0;
    // The engine's web view (nullptr while there is none).
    virtual std::shared_ptr<platform::View> webView() const = 0;
    // The shared settings dictionary of config.xml.
    virtual BRSSettingsRef settings() const = 0;
    // The bundle folder that holds the page's files ("www" unless the controller names another).
    virtual const std::string& wwwFolderName() const = 0;

    // The plugin registered for the service name (created on first use), or nullptr.
    virtual std::shared_ptr<BRSPlugin> getCommandInstance(const std::string& pluginName) = 0;
    // The plugin instances in the order their names were first registered (the order in which
    // they are asked to vote on navigations).
    virtual std::vector<std::shared_ptr<BRSPlugin>> registeredPlugins() const = 0;
    // Runs the delegate over config.xml (logs when the file cannot be read).
    virtual void parseSettingsWithParser(platform::XmlParserDelegate& delegate) = 0;

    // The user agent the web view sends (computed once).
    virtual std::string userAgent() = 0;
    // The page shown when a load fails (the ErrorUrl preference), or nullopt.
    virtual std::optional<platform::Url> errorURL() = 0;
    // The controller's hold on the process-wide user-agent lock: engines release it when the first
    // load finishes or fails.
    virtual BRSUserAgentLock& userAgentLock() = 0;

    // What windows presented over the controller ask about rotation, or nullptr.
    virtual std::shared_ptr<BRSScreenOrientationDelegate> screenOrientationDelegate() { return nullptr; }
    // Delegates the newer web view takes in place of its engine's own, or nullptr for the engine's.
    virtual std::shared_ptr<platform::WebViewUIDelegate> webViewUIDelegate() { return nullptr; }
    virtual std::shared_ptr<platform::WebViewNavigationDelegate> webViewNavigationDelegate() { return nullptr; }
};
