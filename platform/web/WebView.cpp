/*
 * Builds the newer web view with its backend and scroll view, forwards loads, history and
 * evaluation to the backend, and passes the backend's reports to the delegates, the user content
 * controller and the panel completions through a private Client. The view owns the backend, and
 * the client holds the view only weakly, so a report that arrives after the view is gone falls
 * back to a default answer. The client needs a shared_ptr to the view to exist, which is why
 * construction goes through create(). A process-wide flag decides whether create() builds
 * anything.
 */
#include "platform/web/WebView.h"

#include <atomic>

#include "platform/core/Process.h"
#include "platform/web/WebUserAgent.h"

namespace platform {
namespace {

// On by default; the process reset registered on first use turns it back on.
std::atomic<bool>& available() {
    static std::atomic<bool> flag = [] {
        registerProcessReset([] { available() = true; });
        return true;
    }();
    return flag;
}

}  // namespace

// Passes the backend's reports on to the delegates and handlers; holds the view weakly (the view
// owns the backend). Load reports of sub-frames are not passed on.
class WebView::Client : public WebViewBackendClient {
public:
    explicit Client(std::weak_ptr<WebView> view) : view_(std::move(view)) {}

    std::shared_ptr<View> view() const override { return view_.lock(); }

    std::string userAgentForLoad() const override {
        // Asked at the start of each load, so a new custom agent affects only loads that start
        // afterwards.
        auto view = view_.lock();
        return view && view->customUserAgent() ? *view->customUserAgent() : defaultWebUserAgent();
    }

    void decidePolicy(const NavigationAction& action, std::function<void(bool)> decide) override {
        auto view = view_.lock();
        // With the view gone the navigation is refused; with no navigation delegate it is allowed.
        if (!view) return decide(false);
        auto delegate = view->navigationDelegate();
        if (!delegate) return decide(true);
        // Only NavigationActionPolicy::Allow turns into true, so any other policy stops the
        // navigation.
        PolicyDecisionHandler handler("decidePolicyForNavigationAction",
                                      [decide = std::move(decide)](NavigationActionPolicy policy) {
                                          decide(policy == NavigationActionPolicy::Allow);
                                      });
        delegate->decidePolicyForNavigationAction(*view, action, std::move(handler));
    }

    void didStartLoad(const FrameInfo& frame, const std::shared_ptr<Navigation>& navigation) override {
        // Sub-frame events stop here; only main-frame ones reach the navigation delegate.
        if (!frame.isMainFrame) return;
        if (auto [view, delegate] = target(); delegate) delegate->didStartProvisionalNavigation(*view, navigation);
    }

    void didFinishLoad(const FrameInfo& frame, const std::shared_ptr<Navigation>& navigation) override {
        if (!frame.isMainFrame) return;
        if (auto [view, delegate] = target(); delegate) delegate->didFinishNavigation(*view, navigation);
    }

    void didFailLoad(const FrameInfo& frame, const std::shared_ptr<Navigation>& navigation, const Error& error,
                     bool provisional) override {
        if (!frame.isMainFrame) return;
        // target() returns strong pointers, so the view and the delegate stay alive through the
        // delegate call.
        auto [view, delegate] = target();
        if (!delegate) return;
        // A provisional failure happened before the document was committed, so it goes to the
        // provisional callback.
        if (provisional)
            delegate->didFailProvisionalNavigation(*view, navigation, error);
        else
            delegate->didFailNavigation(*view, navigation, error);
    }

    void webContentProcessDidTerminate() override {
        if (auto [view, delegate] = target(); delegate) delegate->webContentProcessDidTerminate(*view);
    }

    void didReceiveScriptMessage(const std::string& name, Json body, const FrameInfo& frame) override {
        auto view = view_.lock();
        if (!view) return;
        // Messages are routed by name through the view's own configuration; a configuration
        // without a controller drops every message.
        auto controller = view->configuration().userContentController;
        auto handler = controller ? controller->scriptMessageHandler(name) : nullptr;
        if (!handler) return;  // the page found no handler by that name
        // The message carries the weak view pointer, so a handler that keeps the message does not
        // keep the view alive.
        handler->didReceiveScriptMessage(*controller, ScriptMessage{name, std::move(body), frame, view_});
    }

    void runAlertPanel(const std::string& message, const FrameInfo& frame, std::function<void()> done) override {
        auto view = view_.lock();
        auto delegate = view ? view->uiDelegate() : nullptr;
        // With no view or UI delegate the panel is answered at once (alert dismissed, confirm
        // false, prompt nullopt), so the page is not left waiting.
        if (!delegate) return done();
        delegate->runJavaScriptAlertPanel(*view, message, frame,
                                          AlertPanelCompletion("runJavaScriptAlertPanel", std::move(done)));
    }

    void runConfirmPanel(const std::string& message, const FrameInfo& frame, std::function<void(bool)> done) override {
        auto view = view_.lock();
        auto delegate = view ? view->uiDelegate() : nullptr;
        // Same fallback as for alerts: no delegate means the confirm answers false.
        if (!delegate) return done(false);
        delegate->runJavaScriptConfirmPanel(*view, message, frame,
                                            ConfirmPanelCompletion("runJavaScriptConfirmPanel", std::move(done)));
    }

    void runTextInputPanel(const std::string& prompt, const std::optional<std::string>& defaultText,
                           const FrameInfo& frame, std::function<void(std::optional<std::string>)> done) override {
        auto view = view_.lock();
        auto delegate = view ? view->uiDelegate() : nullptr;
        // No delegate means the prompt answers as if it had been cancelled.
        if (!delegate) return done(std::nullopt);
        delegate->runJavaScriptTextInputPanel(
            *view, prompt, defaultText, frame,
            TextInputPanelCompletion("runJavaScriptTextInputPanel", std::move(done)));
    }

private:
    // The view and its navigation delegate, both kept alive for the call.
    std::pair<std::shared_ptr<WebView>, std::shared_ptr<WebViewNavigationDelegate>> target() const {
        // A view that is gone gives two nullptrs, and callers check only the delegate.
        auto view = view_.lock();
        auto delegate = view ? view->navigationDelegate() : nullptr;
        return {std::move(view), std::move(delegate)};
    }

    std::weak_ptr<WebView> view_;
};

bool WebView::isAvailable() { return available(); }

void WebView::setAvailable(bool on) { available() = on; }

WebView::WebView(CreateKey, Rect frame, WebViewConfiguration configuration)
    : View(frame), configuration_(std::move(configuration)) {}

WebView::~WebView() = default;

std::shared_ptr<WebView> WebView::create(Rect frame, WebViewConfiguration configuration) {
    if (!isAvailable()) return nullptr;
    // The constructor is public only so make_shared can reach it, and only code that can name
    // CreateKey can call it.
    auto view = std::make_shared<WebView>(CreateKey(), frame, std::move(configuration));
    // The backend gets a pointer to this view's own configuration_, which stays valid for as long
    // as the view lives.
    view->backend_ = WebViewBackend::make(WebViewKind::Modern, &view->configuration_);
    // The client stores only a weak pointer made from view, so the view and backend do not own
    // each other in a cycle.
    view->backend_->setClient(std::make_shared<Client>(view));

    // The scroll view and its content view both start at the view's bounds and flex with it in
    // width and height.
    view->scrollView_ = std::make_shared<ScrollView>(view->bounds());
    view->scrollView_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    auto content = std::make_shared<View>(view->bounds());
    content->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    view->scrollView_->addSubview(content);
    view->addSubview(view->scrollView_);
    return view;
}

std::shared_ptr<Navigation> WebView::loadRequest(const UrlRequest& request) {
    // The request is copied into a shared const object, because currentRequest() later hands back
    // that same object for as long as the document is shown.
    return backend_->loadRequest(std::make_shared<const UrlRequest>(request));
}

std::shared_ptr<Navigation> WebView::loadFileURL(const Url& url, const Url& readAccessUrl) {
    return backend_->loadFileUrl(url, readAccessUrl);
}

std::shared_ptr<Navigation> WebView::loadHTMLString(const std::string& html, const std::optional<Url>& baseUrl) {
    return backend_->loadHTMLString(html, baseUrl);
}

std::shared_ptr<Navigation> WebView::reload() { return backend_->reload(); }
std::shared_ptr<Navigation> WebView::goBack() { return backend_->goBack(); }
std::shared_ptr<Navigation> WebView::goForward() { return backend_->goForward(); }
void WebView::stopLoading() { backend_->stopLoading(); }
bool WebView::canGoBack() const { return backend_->canGoBack(); }
bool WebView::canGoForward() const { return backend_->canGoForward(); }
bool WebView::isLoading() const { return backend_->isLoading(); }

std::optional<Url> WebView::URL() const {
    auto request = backend_->currentRequest();
    // nullopt when nothing has committed; otherwise the request's own optional url.
    return request ? request->url : std::nullopt;
}

std::optional<std::string> WebView::title() const { return backend_->title(); }

void WebView::evaluateJavaScript(const std::string& script, EvaluationCompletion completion) {
    backend_->evaluateJavaScript(script, [completion = std::move(completion)](EvaluationResult result) {
        // With an empty completion the result is dropped, but the backend still runs the script.
        if (!completion) return;
        // An error gives a null Json together with the error; success gives the value and nullopt,
        // so exactly one of the two carries meaning.
        if (result.error)
            completion(Json(), result.error);
        else
            completion(result.value, std::nullopt);
    });
}

}  // namespace platform
