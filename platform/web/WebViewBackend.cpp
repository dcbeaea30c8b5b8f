/*
 * Picks the backend for each new web view: the installed factory's result when there is one,
 * otherwise a simulated page of that kind. Also defines the fixed errors that backends report. The
 * factory lives in a static that registers its own reset on first use, so a process reset clears
 * it.
 */
#include "platform/web/WebViewBackend.h"

#include "platform/core/Process.h"
#include "platform/web/SimulatedPage.h"

namespace platform {
namespace {

WebViewBackend::Factory& factory() {
    static WebViewBackend::Factory current = [] {
        registerProcessReset([] { factory() = nullptr; });
        return WebViewBackend::Factory{};
    }();
    return current;
}

}  // namespace

EvaluationResult EvaluationResult::javaScriptException() {
    return failure(Error{"WKErrorDomain", 4, "A JavaScript exception occurred"});
}

Error cancelledLoadError() { return Error{kUrlErrorDomain, kUrlErrorCancelled, "cancelled"}; }

Error evaluationTimedOutError() { return Error{"WebKitErrorDomain", -1, "The page did not answer in time"}; }

// Compares domain and code only, so a timed-out error with a different message still counts.
bool isEvaluationTimedOut(const Error& error) {
    const Error timedOut = evaluationTimedOutError();
    return error.domain == timedOut.domain && error.code == timedOut.code;
}

std::shared_ptr<WebViewBackend> WebViewBackend::make(WebViewKind kind, const WebViewConfiguration* configuration) {
    if (const auto& make = factory()) {
        // A factory that returns nullptr falls through to the simulated backend for that kind.
        if (auto backend = make(kind, configuration)) return backend;
    }
    return SimulatedPage::create(kind);
}

// Passing nullptr empties the factory, so make() goes back to the simulated backend.
void WebViewBackend::setFactory(Factory maker) { factory() = std::move(maker); }

}  // namespace platform
