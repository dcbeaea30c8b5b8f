#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/core/Json.h"
#include "platform/core/Regex.h"
#include "platform/core/Url.h"
#include "Plugins/in-app-browser/BRSInAppBrowserViewController.h"
#include "shell/BRSPlugin.h"
#include "shell/BRSPluginResult.h"

class BRSInvokedUrlCommand;

// Lets the page open an address in the game's own web view, in the system, or in the browser
// window; show, hide and close that window; inject script and style into it and hear the outcome.
// Every load event of the window and its closing go to the callback of the latest `open`.
// An `open` that clears cookies loads once the engine has deleted them; the browser actions the
// page calls meanwhile take effect after it, in the order called (each `open` still answers at
// once). Main thread only.
class BRSInAppBrowser : public BRSPlugin, public BRSInAppBrowserNavigationDelegate {
public:
    static constexpr const char* kClassName = "BRSInAppBrowser";
    // Cookies of this domain survive the options that clear cookies.
    static constexpr const char* kSparedCookieDomain = ".^filecookies^";
    // At most this many browser actions wait for a cookie clearing; later ones are dropped.
    static constexpr std::size_t kWaitingActionLimit = 100;

    const ActionTable& actionTable() const override;
    void pluginInitialize() override;
    void onReset() override;

    // --- page actions
    void open(const BRSInvokedUrlCommand& command);
    void close(const BRSInvokedUrlCommand& command);
    void show(const BRSInvokedUrlCommand& command);
    void hide(const BRSInvokedUrlCommand& command);
    void injectScriptCode(const BRSInvokedUrlCommand& command);
    void injectScriptFile(const BRSInvokedUrlCommand& command);
    void injectStyleCode(const BRSInvokedUrlCommand& command);
    void injectStyleFile(const BRSInvokedUrlCommand& command);

    // --- the plugin's operations
    std::optional<std::string> settingForKey(const std::string& key) const;
    static bool isSystemUrl(const platform::Url& url);
    void openInBriselWebView(const platform::Url& url, const std::string& options);
    void openInSystem(const platform::Url& url);
    void openInInAppBrowser(const platform::Url& url, const std::string& options);
    // A script template and the callback id it carries: with an id, "%@" marks the id and "%%@" the
    // source; without, "%@" marks the source.
    struct Wrapper {
        std::string_view text;
        std::optional<std::string> callbackId;
    };
    // Evaluates the bridge bootstrap and then the source: in the wrapper, when given, as its JSON
    // form (the template filled in one pass); without one, the source itself.
    void injectDeferredObject(const platform::Json& source, const std::optional<Wrapper>& wrapper);
    bool isValidCallbackId(const std::string& callbackId);
    // The answer a return URL carries: its path's JSON array, or a JSON error.
    static BRSPluginResult::Ptr returnUrlAnswer(const platform::Url& url);

    // --- the window's reports
    void browserExit() override;
    std::optional<bool> shouldStartLoadWithRequest(platform::LegacyWebView& webView,
                                                   const std::shared_ptr<const platform::UrlRequest>& request,
                                                   platform::LegacyNavigationType navigationType) override;
    void webViewDidFinishLoad(platform::LegacyWebView& webView) override;
    void didFailLoadWithError(platform::LegacyWebView& webView, const platform::Error& error) override;

    // --- state
    std::int64_t previousStatusBarStyle() const { return previousStatusBarStyle_; }
    const std::shared_ptr<BRSInAppBrowserViewController>& inAppBrowserViewController() const { return window_; }
    const std::optional<std::string>& callbackId() const { return callbackId_; }

private:
    // Runs a browser action now or, while cookies are being cleared, after the actions that wait;
    // false when too many wait already (the action is dropped, with a log line).
    bool inOrder(const char* name, std::function<void()> action);
    void runWaitingActions();
    void showWindow();
    void hideWindow();
    void closeWindow();
    // Inject actions: the template with the callback id ("%@" the id, "%%@" the source) when the
    // command wants an answer, else the plain one ("%@" the source; none: the source alone).
    void inject(const BRSInvokedUrlCommand& command, std::string_view withCallback,
                std::optional<std::string_view> withoutCallback);
    void sendEvent(platform::Json event, bool error, bool keep);
    // Answers a return URL ("vek-iab://<id>/<JSON>"); false when the load is refused.
    bool answerReturnUrl(const platform::Url& url);

    std::int64_t previousStatusBarStyle_ = -1;
    std::shared_ptr<BRSInAppBrowserViewController> window_;
    std::optional<std::string> callbackId_;
    std::optional<platform::Regex> callbackIdPattern_;
    std::set<std::string> pendingInjections_;  // callback ids whose answer may still come
    bool clearingCookies_ = false;                    // an open waits for the engine to delete cookies
    std::deque<std::function<void()>> waitingActions_;  // browser actions called meanwhile, in order
};
