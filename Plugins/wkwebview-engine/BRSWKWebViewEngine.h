#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/web/ScriptMessageHandler.h"
#include "platform/web/WebView.h"
#include "platform/web/WebViewConfiguration.h"
#include "platform/web/WebViewNavigationDelegate.h"
#include "shell/BRSBridgeWire.h"
#include "shell/BRSPlugin.h"
#include "shell/BRSSettings.h"
#include "shell/BRSWebViewEngineProtocol.h"

class BRSWKWebViewUIDelegate;

// The engine over the newer web view: the page's commands arrive as "brisel" script messages and
// run one per message; loads, navigation votes and load events go through the navigation delegate
// (this engine, unless the view controller is one itself). Main thread only.
class BRSWKWebViewEngine : public BRSPlugin,
                           public BRSWebViewEngineProtocol,
                           public platform::ScriptMessageHandler,
                           public platform::WebViewNavigationDelegate {
public:
    static constexpr const char* kClassName = "BRSWKWebViewEngine";
    // The script message name the page posts its commands to.
    static constexpr const char* kMessageName = BRSBridgeWire::kMessageHandlerName.data();

    // --- BRSWebViewEngineProtocol
    // A file URL is loaded with read access to its folder; a request the engine cannot load shows
    // an error page instead.
    [[nodiscard]] bool loadRequest(const platform::UrlRequest& request) override;
    [[nodiscard]] bool loadHTMLString(const std::string& html, const std::optional<platform::Url>& baseURL) override;
    // Asynchronous: the completion runs on a later turn of the main run loop.
    void evaluateJavaScript(const std::string& script, EvaluationCompletion completion) override;
    std::optional<platform::Url> URL() const override;
    bool canLoadRequest(const platform::UrlRequest& request) const override;
    // Makes a first web view with the platform's default configuration; false when the platform
    // has no newer web view. The real one is built by pluginInitialize.
    [[nodiscard]] bool initWithFrame(const platform::Rect& frame) override;
    void updateWithInfo(const BRSWebViewEngineInfo& info) override;
    std::shared_ptr<platform::View> engineWebView() const override { return engineWebView_; }

    // --- plugin
    void pluginInitialize() override;

    platform::WebViewConfiguration createConfigurationFromSettings(const BRSSettingsRef& settings) const;
    void updateSettings(const BRSSettings& settings);
    static bool defaultResourcePolicyForURL(const std::optional<platform::Url>& url);
    bool shouldReloadWebView() const;
    static bool shouldReloadWebView(const std::optional<platform::Url>& url, const std::optional<std::string>& title);
    void onAppWillEnterForeground();

    std::shared_ptr<platform::WebView> wkWebView() const { return engineWebView_; }
    std::shared_ptr<BRSWKWebViewUIDelegate> uiDelegate() const { return uiDelegate_; }
    // Never set by the engine itself.
    std::shared_ptr<platform::ScriptMessageHandler> weakScriptMessageHandler() const {
        return weakScriptMessageHandler_.lock();
    }

    // --- platform::ScriptMessageHandler
    // Runs a "brisel" message from the main frame as one command, at once.
    void didReceiveScriptMessage(platform::UserContentController& controller,
                                 platform::ScriptMessage message) override;

    // --- platform::WebViewNavigationDelegate
    void decidePolicyForNavigationAction(platform::WebView& webView, const platform::NavigationAction& action,
                                         platform::PolicyDecisionHandler decisionHandler) override;
    void didStartProvisionalNavigation(platform::WebView& webView,
                                       const std::shared_ptr<platform::Navigation>& navigation) override;
    void didFinishNavigation(platform::WebView& webView,
                             const std::shared_ptr<platform::Navigation>& navigation) override;
    void didFailProvisionalNavigation(platform::WebView& webView, const std::shared_ptr<platform::Navigation>& navigation,
                                      const platform::Error& error) override;
    void didFailNavigation(platform::WebView& webView, const std::shared_ptr<platform::Navigation>& navigation,
                           const platform::Error& error) override;
    void webContentProcessDidTerminate(platform::WebView& webView) override;

private:
    void handleLoadFailure(const std::shared_ptr<platform::Navigation>& navigation, const platform::Error& error);
    void releaseUserAgentLock();
    void postWithWebView(const char* name);

    std::shared_ptr<platform::WebView> engineWebView_;
    std::optional<platform::Url> requestedURL_;  // the address of the last load asked for
    std::shared_ptr<BRSWKWebViewUIDelegate> uiDelegate_;
    std::weak_ptr<platform::ScriptMessageHandler> weakScriptMessageHandler_;
};
