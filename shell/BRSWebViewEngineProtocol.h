#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Error.h"
#include "platform/core/Json.h"
#include "platform/core/Url.h"
#include "platform/core/UrlRequest.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/View.h"
#include "shell/BRSSettings.h"

namespace platform {
class ScriptMessageHandler;
class WebViewNavigationDelegate;
class WebViewUIDelegate;
class LegacyWebViewDelegate;
}  // namespace platform

// What updateWithInfo() hands an engine; each engine reads the entries it knows.
struct BRSWebViewEngineInfo {
    std::optional<std::map<std::string, std::shared_ptr<platform::ScriptMessageHandler>>> scriptMessageHandlers;
    BRSSettingsRef webViewPreferences;
    std::shared_ptr<platform::WebViewNavigationDelegate> wkNavigationDelegate;
    std::shared_ptr<platform::WebViewUIDelegate> wkUIDelegate;
    std::shared_ptr<platform::LegacyWebViewDelegate> uiWebViewDelegate;
};

// What both web-view engines offer the shell and the plugins.
class BRSWebViewEngineProtocol {
public:
    using EvaluationCompletion = std::function<void(const platform::Json& result, const std::optional<platform::Error>& error)>;

    virtual ~BRSWebViewEngineProtocol() = default;

    // Both return whether a load was started (the platform's navigation handle or nil). The older
    // kind's web view gives no handle, so its engine answers false for every load; a load that fails
    // is reported to the navigation delegates with either kind.
    [[nodiscard]] virtual bool loadRequest(const platform::UrlRequest& request) = 0;
    [[nodiscard]] virtual bool loadHTMLString(const std::string& html, const std::optional<platform::Url>& baseURL) = 0;
    // The completion runs on the main thread (at once with the older engine, later with the newer).
    virtual void evaluateJavaScript(const std::string& script, EvaluationCompletion completion) = 0;
    virtual std::optional<platform::Url> URL() const = 0;
    virtual bool canLoadRequest(const platform::UrlRequest& request) const = 0;
    // Sets the engine up for a web view of this frame; false when it cannot work on this system.
    [[nodiscard]] virtual bool initWithFrame(const platform::Rect& frame) = 0;
    virtual void updateWithInfo(const BRSWebViewEngineInfo& info) = 0;
    virtual std::shared_ptr<platform::View> engineWebView() const = 0;
};

// Option keys of updateWithInfo, as the page-facing dictionary names them.
inline constexpr const char* kBRSWebViewEngineScriptMessageHandlers = "kBRSWebViewEngineScriptMessageHandlers";
inline constexpr const char* kBRSWebViewEngineWebViewPreferences = "kBRSWebViewEngineWebViewPreferences";
inline constexpr const char* kBRSWebViewEngineWKNavigationDelegate = "kBRSWebViewEngineWKNavigationDelegate";
inline constexpr const char* kBRSWebViewEngineWKUIDelegate = "kBRSWebViewEngineWKUIDelegate";
inline constexpr const char* kBRSWebViewEngineUIWebViewDelegate = "kBRSWebViewEngineUIWebViewDelegate";
