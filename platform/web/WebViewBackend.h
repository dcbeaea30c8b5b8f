#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Error.h"
#include "platform/core/Json.h"
#include "platform/core/Url.h"
#include "platform/core/UrlRequest.h"
#include "platform/web/FrameInfo.h"
#include "platform/web/NavigationAction.h"

namespace platform {

class View;
struct WebViewConfiguration;

// The two web view kinds: the older one (LegacyWebView) and the newer one (WebView).
enum class WebViewKind { Legacy, Modern };

// What evaluating a script gave: its value (null also for undefined and for values that have no
// JSON form), or the error of a script that threw.
struct EvaluationResult {
    EvaluationResult() = default;
    EvaluationResult(Json v) : value(std::move(v)) {}  // NOLINT: a value converts implicitly

    static EvaluationResult failure(Error e) {
        EvaluationResult result;
        result.error = std::move(e);
        return result;
    }
    // The error of a script that threw an exception.
    static EvaluationResult javaScriptException();

    Json value;
    std::optional<Error> error;
};

// The platform's URL-loading error domain and the code of a load that was cancelled.
inline constexpr const char* kUrlErrorDomain = "NSURLErrorDomain";
inline constexpr long kUrlErrorCancelled = -999;
Error cancelledLoadError();

// The error of a synchronous evaluation that the page did not answer in time.
Error evaluationTimedOutError();
bool isEvaluationTimedOut(const Error& error);

// Reports from a backend to the web view that owns it. Called on the main thread, always on a
// later run-loop turn than the call that caused them.
class WebViewBackendClient {
public:
    virtual ~WebViewBackendClient() = default;

    // The web view this client speaks for (nullptr once it is gone).
    virtual std::shared_ptr<View> view() const = 0;
    // The user agent a load sends; asked when the load starts.
    virtual std::string userAgentForLoad() const = 0;

    // A navigation in any frame asks whether it may go on. `decide` runs once, now or later.
    virtual void decidePolicy(const NavigationAction& action, std::function<void(bool allow)> decide) = 0;
    // Load events of a frame. `navigation` is the main-frame navigation they belong to, or nullptr
    // (sub-frames, or events with no navigation the backend knows of).
    virtual void didStartLoad(const FrameInfo& frame, const std::shared_ptr<Navigation>& navigation) = 0;
    virtual void didFinishLoad(const FrameInfo& frame, const std::shared_ptr<Navigation>& navigation) = 0;
    // `provisional`: the load failed before its document was committed.
    virtual void didFailLoad(const FrameInfo& frame, const std::shared_ptr<Navigation>& navigation,
                             const Error& error, bool provisional) = 0;
    virtual void webContentProcessDidTerminate() = 0;

    // A script message the page posted to the handler `name`.
    virtual void didReceiveScriptMessage(const std::string& name, Json body, const FrameInfo& frame) = 0;
    // The page's alert(), confirm() and prompt(); each `done` runs once (the page waits until then).
    virtual void runAlertPanel(const std::string& message, const FrameInfo& frame, std::function<void()> done) = 0;
    virtual void runConfirmPanel(const std::string& message, const FrameInfo& frame,
                                 std::function<void(bool)> done) = 0;
    virtual void runTextInputPanel(const std::string& prompt, const std::optional<std::string>& defaultText,
                                   const FrameInfo& frame,
                                   std::function<void(std::optional<std::string>)> done) = 0;
};

// The engine behind a web view: loads, history, evaluation and page state. Both web view kinds
// speak to one through this interface; the simulated backend (SimulatedPage) is the default and a
// real engine can be put in its place through setFactory(). Main thread only.
class WebViewBackend {
public:
    using Factory = std::function<std::shared_ptr<WebViewBackend>(WebViewKind kind,
                                                                  const WebViewConfiguration* configuration)>;

    virtual ~WebViewBackend() = default;

    // Makes the backend of a new web view (`configuration` only for the newer kind).
    static std::shared_ptr<WebViewBackend> make(WebViewKind kind, const WebViewConfiguration* configuration);
    // Replaces the factory; nullptr restores the simulated backend. Reset by resetProcessState.
    static void setFactory(Factory factory);

    virtual void setClient(std::shared_ptr<WebViewBackendClient> client) = 0;

    // Loads in the main frame. A request without a URL loads nothing and gives nullptr.
    virtual std::shared_ptr<Navigation> loadRequest(std::shared_ptr<const UrlRequest> request) = 0;
    // Without a base URL the document is loaded as "about:blank".
    virtual std::shared_ptr<Navigation> loadHTMLString(const std::string& html,
                                                       const std::optional<Url>& baseUrl) = 0;
    virtual std::shared_ptr<Navigation> loadFileUrl(const Url& url, const Url& readAccessUrl) = 0;
    virtual std::shared_ptr<Navigation> reload() = 0;
    virtual std::shared_ptr<Navigation> goBack() = 0;
    virtual std::shared_ptr<Navigation> goForward() = 0;
    virtual void stopLoading() = 0;

    virtual bool canGoBack() const = 0;
    virtual bool canGoForward() const = 0;
    virtual bool isLoading() const = 0;
    // The request of the document the main frame shows (the same object for as long as it shows
    // it); nullptr before the first load commits.
    virtual std::shared_ptr<const UrlRequest> currentRequest() const = 0;
    virtual std::optional<std::string> title() const = 0;

    // Whether pages of this web view may load URLs through the process's URL-loading handlers (the
    // app's own schemes). Off until the owner turns it on: only the app's main web view does.
    virtual void setServesUrlLoadingHandlers(bool on) = 0;
    virtual bool servesUrlLoadingHandlers() const = 0;
    // Settings of the older kind (the newer kind takes them from its configuration).
    virtual void setMediaPlaybackRequiresUserAction(bool /*on*/) {}
    virtual void setAllowsInlineMediaPlayback(bool /*on*/) {}
    // Whether a page is drawn only once it has loaded; for documents made from then on.
    virtual void setSuppressesIncrementalRendering(bool /*on*/) {}

    // `completion` runs on a later run-loop turn.
    virtual void evaluateJavaScript(const std::string& script, std::function<void(EvaluationResult)> completion) = 0;
    // Runs the script and waits for its result, for a bounded time. When the page does not answer
    // in time, gives evaluationTimedOutError(); the script stays on its way, and once the page
    // answers it after all, `late` (when given) receives that result on a later run-loop turn.
    virtual EvaluationResult evaluateJavaScriptAndWait(const std::string& script,
                                                       std::function<void(EvaluationResult)> late) = 0;
};

}  // namespace platform
