#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/core/Url.h"
#include "platform/core/UrlRequest.h"
#include "platform/web/LegacyWebView.h"
#include "platform/web/LegacyWebViewDelegate.h"
#include "shell/BRSNavigationPolicy.h"
#include "shell/BRSPlugin.h"
#include "shell/BRSSettings.h"
#include "shell/BRSWebViewEngineProtocol.h"

class BRSUIWebViewDelegate;
class BRSUIWebViewNavigationDelegate;

// The engine over the older web view. Evaluation is synchronous; the page signals waiting commands
// with a navigation to the scheme "vek". Created by name and set up with initWithFrame (not
// initWithWebViewEngine: it subscribes to no plugin notification); pluginInitialize wires the
// delegates once the registry has set the view controller and command delegate.
class BRSUIWebViewEngine : public BRSPlugin, public BRSWebViewEngineProtocol {
public:
    // Both return false: this engine has no navigation object.
    [[nodiscard]] bool loadRequest(const platform::UrlRequest& request) override;
    [[nodiscard]] bool loadHTMLString(const std::string& html, const std::optional<platform::Url>& baseURL) override;
    // Runs the script at once; the completion (when given) receives its text before this returns.
    void evaluateJavaScript(const std::string& script, EvaluationCompletion completion) override;
    // The address of the page shown; before the first page shows, the one being loaded (nullopt
    // when nothing is).
    std::optional<platform::Url> URL() const override;
    // Every request can be tried (a request always exists here; the URL may still be absent).
    bool canLoadRequest(const platform::UrlRequest& request) const override;
    [[nodiscard]] bool initWithFrame(const platform::Rect& frame) override;
    void updateWithInfo(const BRSWebViewEngineInfo& info) override;
    std::shared_ptr<platform::View> engineWebView() const override { return webView_; }

    void pluginInitialize() override;
    // Applies the web view preferences of a settings dictionary.
    void updateSettings(const BRSSettings& settings);

    // The web view; what every operation the engine does not offer itself goes to.
    std::shared_ptr<platform::LegacyWebView> webView() const { return webView_; }

    std::shared_ptr<BRSUIWebViewDelegate> uiWebViewDelegate() const { return uiWebViewDelegate_; }
    std::shared_ptr<BRSUIWebViewNavigationDelegate> navWebViewDelegate() const { return navWebViewDelegate_; }

private:
    std::shared_ptr<platform::LegacyWebView> webView_;
    std::optional<platform::Url> requestedURL_;  // of the latest load asked for
    // The web view holds its delegate weakly, and the wrapper its own: these keep both alive.
    std::shared_ptr<BRSUIWebViewDelegate> uiWebViewDelegate_;
    std::shared_ptr<BRSUIWebViewNavigationDelegate> navWebViewDelegate_;
};

// The engine's navigation work, behind the page-load wrapper: the "vek" bridge, the plugins' vote,
// plugin resets on page start, lock release and page-did-load on finish, the error page on failure.
class BRSUIWebViewNavigationDelegate : public platform::LegacyWebViewDelegate {
public:
    // initWithEnginePlugin: the link is weak; once the engine is gone the callbacks reach nothing.
    explicit BRSUIWebViewNavigationDelegate(std::weak_ptr<BRSPlugin> enginePlugin);

    std::optional<bool> shouldStartLoadWithRequest(platform::LegacyWebView& webView,
                                                   const std::shared_ptr<const platform::UrlRequest>& request,
                                                   platform::LegacyNavigationType navigationType) override;
    void webViewDidStartLoad(platform::LegacyWebView& webView) override;
    void webViewDidFinishLoad(platform::LegacyWebView& webView) override;
    void didFailLoadWithError(platform::LegacyWebView& webView, const platform::Error& error) override;

    // What a navigation no plugin answered for does: only file URLs load.
    static bool defaultResourcePolicyForURL(const platform::Url& url) { return brsLoadsByDefault(url); }

    std::shared_ptr<BRSPlugin> enginePlugin() const { return enginePlugin_.lock(); }

private:
    std::weak_ptr<BRSPlugin> enginePlugin_;
    // The address of the latest page load allowed here: a failure of the error page itself must
    // not load the error page again.
    std::optional<platform::Url> lastPageUrl_;
};
