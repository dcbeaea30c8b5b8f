#pragma once

#include <memory>

#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

class BRSViewController;

// The shell's application delegate: process-wide URL cache and cookie policy, the one full-screen
// window with the shell's view controller as its root, and URLs opened by other apps.
class BRSAppDelegate : public platform::ApplicationDelegate {
public:
    BRSAppDelegate();

    bool didFinishLaunching(platform::Application& app, const platform::Json& launchOptions) override;
    bool openURL(platform::Application& app, const platform::Url& url, const platform::Json& options) override;
    std::optional<unsigned> supportedInterfaceOrientationsForWindow(platform::Application& app,
                                                                    platform::Window* window) override;
    void didReceiveMemoryWarning(platform::Application& app) override;

    std::shared_ptr<platform::Window> window() const { return window_; }
    void setWindow(std::shared_ptr<platform::Window> window) { window_ = std::move(window); }
    std::shared_ptr<BRSViewController> viewController() const { return viewController_; }
    void setViewController(std::shared_ptr<BRSViewController> vc) { viewController_ = std::move(vc); }

private:
    std::shared_ptr<platform::Window> window_;
    std::shared_ptr<BRSViewController> viewController_;
};
