/*
 * Implements the older web view on top of a backend of the legacy kind. create wires in a Client
 * that passes the backend's policy and load reports to the delegate, and builds the scroll view.
 * Script evaluation goes through run, which asks the backend to evaluate and wait. A timeout sets
 * waitingForPage_, and later scripts queue in waiting_ until the backend's late answer reaches
 * pageAnswered, which then runs the queue in order. The three settings the backend applies are
 * stored here and passed on.
 */
#include "platform/web/LegacyWebView.h"

#include <cmath>

#include "platform/core/UserDefaults.h"
#include "platform/web/WebUserAgent.h"

namespace platform {
namespace {

LegacyNavigationType legacyType(NavigationType type) {
    // The cast keeps the numeric value, so it relies on both enums giving their shared kinds the
    // same numbers.
    return type == NavigationType::Other ? LegacyNavigationType::Other : static_cast<LegacyNavigationType>(type);
}

// The older kind's text form of a script value.
std::string scriptText(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
    if (value.is_number_integer()) return value.dump();
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // A whole float below 1e15 in size prints with no fraction, so 3.0 gives "3". The bound
        // keeps the long long cast exact and in range. Fractions such as 2.5 fall through to the
        // JSON text.
        if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 1e15)
            return std::to_string(static_cast<long long>(number));
        return value.dump();
    }
    // Null, arrays and objects have no text form here.
    return "";
}

}  // namespace

// Passes the backend's reports on to the delegate; holds the view weakly (the view owns the backend).
class LegacyWebView::Client : public WebViewBackendClient {
public:
    explicit Client(std::weak_ptr<LegacyWebView> view) : view_(std::move(view)) {}

    std::shared_ptr<View> view() const override { return view_.lock(); }

    // Read at each load, so a change to the "UserAgent" default applies from the next load.
    std::string userAgentForLoad() const override {
        return UserDefaults::standard().stringForKey("UserAgent").value_or(defaultWebUserAgent());
    }

    void decidePolicy(const NavigationAction& action, std::function<void(bool)> decide) override {
        auto view = view_.lock();
        // A view that is already gone refuses the navigation.
        if (!view) return decide(false);
        std::optional<bool> answer;
        if (auto delegate = view->delegate())
            answer = delegate->shouldStartLoadWithRequest(*view, action.request, legacyType(action.navigationType));
        // With no delegate, or a delegate that gives no answer, the navigation goes ahead.
        decide(answer.value_or(true));
    }

    void didStartLoad(const FrameInfo&, const std::shared_ptr<Navigation>&) override {
        if (auto [view, delegate] = target(); delegate) delegate->webViewDidStartLoad(*view);
    }

    void didFinishLoad(const FrameInfo&, const std::shared_ptr<Navigation>&) override {
        if (auto [view, delegate] = target(); delegate) delegate->webViewDidFinishLoad(*view);
    }

    void didFailLoad(const FrameInfo&, const std::shared_ptr<Navigation>&, const Error& error, bool) override {
        if (auto [view, delegate] = target(); delegate) delegate->didFailLoadWithError(*view, error);
    }

    // The older kind has no reports for these, no message handlers and no panel delegate: a real
    // backend shows the page's panels itself; the ones that reach here (the simulated page's) are
    // answered as if dismissed.
    void webContentProcessDidTerminate() override {}
    void didReceiveScriptMessage(const std::string&, Json, const FrameInfo&) override {}
    // Each panel's completion runs at once, so the page is never left waiting.
    void runAlertPanel(const std::string&, const FrameInfo&, std::function<void()> done) override { done(); }
    void runConfirmPanel(const std::string&, const FrameInfo&, std::function<void(bool)> done) override {
        done(false);
    }
    void runTextInputPanel(const std::string&, const std::optional<std::string>&, const FrameInfo&,
                           std::function<void(std::optional<std::string>)> done) override {
        done(std::nullopt);
    }

private:
    // The view and its delegate, both kept alive for the call.
    std::pair<std::shared_ptr<LegacyWebView>, std::shared_ptr<LegacyWebViewDelegate>> target() const {
        auto view = view_.lock();
        auto delegate = view ? view->delegate() : nullptr;
        return {std::move(view), std::move(delegate)};
    }

    std::weak_ptr<LegacyWebView> view_;
};

LegacyWebView::LegacyWebView(CreateKey, Rect frame) : View(frame) {}

LegacyWebView::~LegacyWebView() = default;

std::shared_ptr<LegacyWebView> LegacyWebView::create(Rect frame) {
    // The backend and client are set after construction because Client needs a weak pointer to the
    // finished view.
    auto view = std::make_shared<LegacyWebView>(CreateKey(), frame);
    view->backend_ = WebViewBackend::make(WebViewKind::Legacy, nullptr);
    view->backend_->setClient(std::make_shared<Client>(view));

    // The scroll view fills the view and resizes with it, and an empty content view resizes inside
    // it as its first subview.
    view->scrollView_ = std::make_shared<ScrollView>(view->bounds());
    view->scrollView_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    view->scrollView_->setDecelerationRate(kScrollViewDecelerationRateFast);
    auto content = std::make_shared<View>(view->bounds());
    content->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    view->scrollView_->addSubview(content);
    view->addSubview(view->scrollView_);
    return view;
}

void LegacyWebView::loadRequest(const UrlRequest& request) {
    // The caller's request is copied into a shared immutable object, which is the form the backend
    // takes.
    backend_->loadRequest(std::make_shared<const UrlRequest>(request));
}

void LegacyWebView::loadHTMLString(const std::string& html, const std::optional<Url>& baseUrl) {
    backend_->loadHTMLString(html, baseUrl);
}

void LegacyWebView::setMediaPlaybackRequiresUserAction(bool on) {
    // The value is kept here too, so the getter answers without asking the backend.
    mediaPlaybackRequiresUserAction_ = on;
    backend_->setMediaPlaybackRequiresUserAction(on);
}

void LegacyWebView::setAllowsInlineMediaPlayback(bool on) {
    allowsInlineMediaPlayback_ = on;
    backend_->setAllowsInlineMediaPlayback(on);
}

void LegacyWebView::setSuppressesIncrementalRendering(bool on) {
    suppressesIncrementalRendering_ = on;
    backend_->setSuppressesIncrementalRendering(on);
}

void LegacyWebView::stopLoading() { backend_->stopLoading(); }
void LegacyWebView::reload() { backend_->reload(); }
void LegacyWebView::goBack() { backend_->goBack(); }
void LegacyWebView::goForward() { backend_->goForward(); }
bool LegacyWebView::canGoBack() const { return backend_->canGoBack(); }
bool LegacyWebView::canGoForward() const { return backend_->canGoForward(); }
bool LegacyWebView::isLoading() const { return backend_->isLoading(); }
std::shared_ptr<const UrlRequest> LegacyWebView::request() const { return backend_->currentRequest(); }

std::string LegacyWebView::stringByEvaluatingJavaScriptFromString(const std::string& script) {
    std::string text;
    // When the page answers in time, run calls the lambda before it returns, so text holds the
    // answer. On a timeout, text stays "".
    if (!waitingForPage_) run(script, [&text](const std::string& answer) { text = answer; });
    return text;
}

void LegacyWebView::evaluateJavaScript(const std::string& script, Completion completion) {
    // Behind the scripts that wait, so that the page receives everything in the order given.
    if (waitingForPage_ || catchingUp_) {
        // A queued script keeps its completion, and pageAnswered runs both once the page answers.
        waiting_.emplace_back(script, std::move(completion));
        return;
    }
    run(script, std::move(completion));
}

bool LegacyWebView::run(const std::string& script, Completion completion) {
    // The immediate path and the late callback share one completion object, so both paths call the
    // same one.
    auto pending = std::make_shared<Completion>(std::move(completion));
    // The late callback holds the view weakly, so an answer that arrives after the view is gone is
    // dropped.
    std::weak_ptr<LegacyWebView> weak = std::static_pointer_cast<LegacyWebView>(shared_from_this());
    EvaluationResult result = backend_->evaluateJavaScriptAndWait(script, [weak, pending](EvaluationResult late) {
        if (auto self = weak.lock()) self->pageAnswered(late.error ? "" : scriptText(late.value), *pending);
    });
    // Only a timeout marks the page as unresponsive. Any other error reaches the completion as "",
    // like a value with no text form.
    if (result.error && isEvaluationTimedOut(*result.error)) {
        waitingForPage_ = true;
        return false;
    }
    // An empty std::function would throw when called, so it is checked first.
    if (*pending) (*pending)(result.error ? "" : scriptText(result.value));
    return true;
}

void LegacyWebView::pageAnswered(const std::string& text, const Completion& completion) {
    waitingForPage_ = false;
    // Only the outermost call drains the queue. A completion that evaluates more scripts re-enters
    // through evaluateJavaScript, which queues them because catchingUp_ is set, so they cannot run
    // ahead of the ones already waiting.
    const bool outer = !catchingUp_;
    catchingUp_ = true;
    if (completion) completion(text);
    // A completion may give more scripts: they queue behind the waiting ones, and an outer call
    // runs them all, until the page stops answering again.
    if (outer) {
        // The loop stops when a queued script times out again. The rest then wait for that
        // script's late answer, which starts a new outer call.
        while (!waitingForPage_ && !waiting_.empty()) {
            auto [script, next] = std::move(waiting_.front());
            waiting_.pop_front();
            run(script, std::move(next));
        }
        // This is cleared even after a timeout, so that the next late answer counts as an outer
        // call and drains the queue.
        catchingUp_ = false;
    }
}

}  // namespace platform
