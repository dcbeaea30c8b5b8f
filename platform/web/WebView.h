#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Error.h"
#include "platform/core/Json.h"
#include "platform/core/Url.h"
#include "platform/core/UrlRequest.h"
#include "platform/ui/View.h"
#include "platform/web/WebViewBackend.h"
#include "platform/web/WebViewConfiguration.h"
#include "platform/web/WebViewNavigationDelegate.h"
#include "platform/web/WebViewUIDelegate.h"

namespace platform {

// The newer web view kind. Evaluation is asynchronous; every delegate callback, script message and
// evaluation result arrives on a later run-loop turn than the call that caused it. Its loads send
// customUserAgent, or the platform's default user agent when none is set. Main thread only.
class WebView : public View {
public:
    using EvaluationCompletion = std::function<void(const Json& result, const std::optional<Error>& error)>;

    // Whether the platform offers this kind (a simulated-device switch; on by default, reset by
    // resetProcessState). Without it create() gives nullptr.
    static bool isAvailable();
    static void setAvailable(bool available);

    // A web view with its own copy of `configuration` (its shared parts stay shared).
    static std::shared_ptr<WebView> create(Rect frame, WebViewConfiguration configuration = {});
    ~WebView() override;

    const WebViewConfiguration& configuration() const { return configuration_; }

    std::shared_ptr<WebViewNavigationDelegate> navigationDelegate() const { return navigationDelegate_.lock(); }
    void setNavigationDelegate(std::weak_ptr<WebViewNavigationDelegate> delegate) {
        navigationDelegate_ = std::move(delegate);
    }
    std::shared_ptr<WebViewUIDelegate> uiDelegate() const { return uiDelegate_.lock(); }
    void setUIDelegate(std::weak_ptr<WebViewUIDelegate> delegate) { uiDelegate_ = std::move(delegate); }

    const std::optional<std::string>& customUserAgent() const { return customUserAgent_; }
    void setCustomUserAgent(std::optional<std::string> userAgent) { customUserAgent_ = std::move(userAgent); }

    // Loads in the main frame; each returns the navigation's handle (nullptr when nothing loads).
    std::shared_ptr<Navigation> loadRequest(const UrlRequest& request);
    // Loads a file URL; `readAccessUrl` is the file or folder the page may read.
    std::shared_ptr<Navigation> loadFileURL(const Url& url, const Url& readAccessUrl);
    // Without a base URL the document is loaded (and decided on) as "about:blank".
    std::shared_ptr<Navigation> loadHTMLString(const std::string& html, const std::optional<Url>& baseUrl);
    std::shared_ptr<Navigation> reload();
    std::shared_ptr<Navigation> goBack();
    std::shared_ptr<Navigation> goForward();
    void stopLoading();
    bool canGoBack() const;
    bool canGoForward() const;
    bool isLoading() const;

    // The address of the document shown; nullopt before the first load commits.
    std::optional<Url> URL() const;
    // The document's title: nullopt before the first load commits and after the web content
    // process ended; "" for a document without one.
    std::optional<std::string> title() const;

    // Runs the script in the page; `completion` (may be empty) gets the result or the error on a
    // later run-loop turn.
    void evaluateJavaScript(const std::string& script, EvaluationCompletion completion = nullptr);

    // The scroll view showing the page (the first subview; the content view is its first subview).
    std::shared_ptr<ScrollView> scrollView() const { return scrollView_; }
    bool allowsBackForwardNavigationGestures() const { return allowsBackForwardNavigationGestures_; }
    void setAllowsBackForwardNavigationGestures(bool on) { allowsBackForwardNavigationGestures_ = on; }

    const std::shared_ptr<WebViewBackend>& backend() const { return backend_; }

private:
    // Only create() makes one: the key's type is private.
    struct CreateKey {
        explicit CreateKey() = default;
    };

public:
    WebView(CreateKey, Rect frame, WebViewConfiguration configuration);

private:
    class Client;

    WebViewConfiguration configuration_;
    std::shared_ptr<WebViewBackend> backend_;
    std::weak_ptr<WebViewNavigationDelegate> navigationDelegate_;
    std::weak_ptr<WebViewUIDelegate> uiDelegate_;
    std::optional<std::string> customUserAgent_;
    std::shared_ptr<ScrollView> scrollView_;
    bool allowsBackForwardNavigationGestures_ = false;
};

}  // namespace platform
