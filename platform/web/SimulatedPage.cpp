/*
 * Implements the simulated backend as a small state machine over Load objects. Every API load and
 * page navigation enters through beginLoad, and askPolicy asks the client on a later turn. From
 * there decided, start, commit, finish and end move the load one stage per later() task, and each
 * stage checks the load's stage so that superseded or stopped loads drop out. frames_ holds each
 * frame's shown request and current allowed load, active_ holds every unended load, and history_
 * with historyIndex_ follows main-frame commits. Played events and script, panel and evaluation
 * calls reuse these paths, and loads_, decisions_ and evaluatedScripts_ keep what the test may
 * check.
 */
#include "platform/web/SimulatedPage.h"

#include <algorithm>

#include "platform/core/Process.h"
#include "platform/core/RunLoop.h"
#include "platform/web/LegacyWebView.h"
#include "platform/web/WebUserAgent.h"
#include "platform/web/WebView.h"

namespace platform {
namespace {

// Process-wide count of pages made, plus a weak reference to the newest so that the registry never
// keeps a page alive.
struct Registry {
    std::size_t created = 0;
    std::weak_ptr<SimulatedPage> last;
};

Registry& registry() {
    // The hook is registered once, on the first call. It replaces the state with a fresh Registry,
    // so createdCount() starts again at zero after a process reset.
    static Registry state = [] {
        registerProcessReset([] { registry() = Registry{}; });
        return Registry{};
    }();
    return state;
}

// A main-frame request names itself as the main document, as the platform's loads do.
std::shared_ptr<const UrlRequest> asMainDocument(std::shared_ptr<const UrlRequest> request) {
    // A request that already names a main document is returned unchanged, keeping its identity.
    // Otherwise the const request is copied so the caller's object is never modified.
    if (request->mainDocumentUrl) return request;
    auto copy = std::make_shared<UrlRequest>(*request);
    copy->mainDocumentUrl = copy->url;
    return copy;
}

// userAgent stays empty here; start() fills it once the load starts.
SimulatedPage::LoadRecord makeRecord(SimulatedPage::LoadKind kind, std::shared_ptr<const UrlRequest> request) {
    SimulatedPage::LoadRecord record;
    record.kind = kind;
    record.request = std::move(request);
    return record;
}

}  // namespace

std::shared_ptr<SimulatedPage> SimulatedPage::create(WebViewKind kind) {
    // CreateKey is private, so make_shared can reach the public constructor only from here.
    auto page = std::make_shared<SimulatedPage>(CreateKey(), kind);
    auto& state = registry();
    ++state.created;
    state.last = page;
    return page;
}

std::shared_ptr<SimulatedPage> SimulatedPage::of(const View& webView) {
    std::shared_ptr<WebViewBackend> backend;
    // A view of neither kind leaves backend null, and the cast then gives nullptr, as it does for
    // a backend of another type.
    if (auto* legacy = dynamic_cast<const LegacyWebView*>(&webView))
        backend = legacy->backend();
    else if (auto* modern = dynamic_cast<const WebView*>(&webView))
        backend = modern->backend();
    return std::dynamic_pointer_cast<SimulatedPage>(backend);
}

std::size_t SimulatedPage::createdCount() { return registry().created; }

std::shared_ptr<SimulatedPage> SimulatedPage::lastCreated() { return registry().last.lock(); }

// ---- Loads

std::shared_ptr<Navigation> SimulatedPage::loadRequest(std::shared_ptr<const UrlRequest> request) {
    // A null request or one without a URL makes no load, no record and no policy question.
    if (!request || !request->url) return nullptr;
    request = asMainDocument(std::move(request));
    return beginLoad(kMainFrame, request, NavigationType::Other, makeRecord(LoadKind::Request, request));
}

std::shared_ptr<Navigation> SimulatedPage::loadHTMLString(const std::string& html, const std::optional<Url>& baseUrl) {
    // Without a base URL the decided request is "about:blank", but the record keeps baseUrl as the
    // caller gave it (nullopt).
    auto request = asMainDocument(std::make_shared<UrlRequest>(baseUrl ? baseUrl : Url::parse("about:blank")));
    LoadRecord record = makeRecord(LoadKind::HtmlString, request);
    record.html = html;
    record.baseUrl = baseUrl;
    return beginLoad(kMainFrame, request, NavigationType::Other, std::move(record));
}

std::shared_ptr<Navigation> SimulatedPage::loadFileUrl(const Url& url, const Url& readAccessUrl) {
    auto request = asMainDocument(std::make_shared<UrlRequest>(url));
    LoadRecord record = makeRecord(LoadKind::FileUrl, request);
    record.readAccessUrl = readAccessUrl;
    return beginLoad(kMainFrame, request, NavigationType::Other, std::move(record));
}

std::shared_ptr<Navigation> SimulatedPage::reload() {
    auto request = currentRequest();
    // Before any main-frame commit there is nothing to reload.
    if (!request) return nullptr;
    // The same request object: a reload asks about the very request the page shows.
    return beginLoad(kMainFrame, request, NavigationType::Reload, makeRecord(LoadKind::Reload, request));
}

std::shared_ptr<Navigation> SimulatedPage::goBack() {
    // With history [A, B, C] at index 2, this goes to entry 1 (B); canGoBack() keeps the index at
    // 0 or above.
    return canGoBack() ? goToHistoryEntry(historyIndex_ - 1) : nullptr;
}

std::shared_ptr<Navigation> SimulatedPage::goForward() {
    return canGoForward() ? goToHistoryEntry(historyIndex_ + 1) : nullptr;
}

std::shared_ptr<Navigation> SimulatedPage::goToHistoryEntry(long index) {
    auto request = history_[static_cast<std::size_t>(index)];
    // Passing the target index makes commit() move historyIndex_ to it instead of appending a new
    // entry.
    return beginLoad(kMainFrame, request, NavigationType::BackForward, makeRecord(LoadKind::BackForward, request),
                     index);
}

void SimulatedPage::navigate(const Url& url, NavigationType type, const std::string& frameName) {
    auto request = std::make_shared<UrlRequest>(url);
    // The main frame names its own URL. A sub-frame names the page's address, or nullopt when the
    // page shows nothing or shows this same URL.
    request->mainDocumentUrl = frameName == kMainFrame ? url : subframeMainDocumentUrl(url, frameUrl(kMainFrame));
    frame(frameName);  // a frame the page names exists from now on
    // Page navigations keep no LoadRecord, and their Navigation is not returned to anyone.
    beginLoad(frameName, std::move(request), type, std::nullopt);
}

std::shared_ptr<Navigation> SimulatedPage::beginLoad(const std::string& frameName,
                                                     std::shared_ptr<const UrlRequest> request, NavigationType type,
                                                     std::optional<LoadRecord> record,
                                                     std::optional<long> historyTarget) {
    auto load = std::make_shared<Load>();
    // Sequences rise strictly, so decided() can tell which loads of a frame are older.
    load->sequence = nextSequence_++;
    load->frame = frameName;
    load->request = std::move(request);
    // Only main-frame loads get a Navigation; sub-frame reports carry nullptr.
    if (frameName == kMainFrame) load->navigation = std::make_shared<Navigation>(load->request);
    load->type = type;
    load->historyTarget = historyTarget;
    if (record) {
        // The index is taken before the push, so it points at this record; loads_ is only ever
        // appended to.
        load->record = loads_.size();
        loads_.push_back(std::move(*record));
    }
    // The load is active at once, so isLoading() is true even before the policy question is asked.
    active_.push_back(load);
    later([load](SimulatedPage& page) { page.askPolicy(load); });
    return load->navigation;
}

void SimulatedPage::askPolicy(const std::shared_ptr<Load>& load) {
    if (load->stage != Load::Stage::Deciding) return;  // superseded or stopped before it was asked
    NavigationAction action;
    action.request = load->request;
    action.navigationType = load->type;
    action.sourceFrame = frameInfo(load->frame);
    action.targetFrame = action.sourceFrame;
    // The slot is reserved before asking, so the answer fills the same record; allowed stays
    // nullopt until the answer comes.
    const std::size_t decision = decisions_.size();
    decisions_.push_back(DecisionRecord{action, std::nullopt});
    // With no client, the load is allowed within this same turn.
    if (!client_) {
        decided(load, decision, true);
        return;
    }
    // The callback holds only a weak pointer, so an answer that arrives after the page is gone is
    // ignored.
    std::weak_ptr<SimulatedPage> weak = weak_from_this();
    client_->decidePolicy(action, [weak, load, decision](bool allow) {
        if (auto page = weak.lock()) page->decided(load, decision, allow);
    });
}

void SimulatedPage::decided(const std::shared_ptr<Load>& load, std::size_t decision, bool allow) {
    // The answer is recorded even when the load was stopped or superseded meanwhile; it then has
    // no other effect.
    decisions_[decision].allowed = allow;
    if (load->stage != Load::Stage::Deciding) return;
    if (!allow) {
        end(load, false);
        return;
    }
    // The new load replaces whatever the frame was loading before it.
    const auto older = active_;
    // The loop walks a copy because end() erases from active_. Only older loads of the frame are
    // ended: if loads 3 and 5 of the main frame are pending and 5 is allowed, 3 ends, while a load
    // 7 is left alone.
    for (const auto& other : older)
        if (other != load && other->frame == load->frame && other->sequence < load->sequence) end(other, true);
    load->stage = Load::Stage::Allowed;
    frame(load->frame).current = load;
    // While loads are held, the load stays Allowed as the frame's current load and waits for a
    // played Start.
    if (!holdsLoads_) later([load](SimulatedPage& page) { page.start(load, true); });
}

void SimulatedPage::end(const std::shared_ptr<Load>& load, bool reportCancel) {
    // A Started load ends as provisional and a Committed one does not; a Deciding or Allowed load
    // counts as not started.
    const bool started = load->stage == Load::Stage::Started || load->stage == Load::Stage::Committed;
    const bool provisional = load->stage != Load::Stage::Committed;
    load->stage = Load::Stage::Ended;
    std::erase(active_, load);
    // The frame's current load is cleared only if it is this one, since a newer allowed load may
    // already have replaced it.
    if (auto it = frames_.find(load->frame); it != frames_.end() && it->second.current == load)
        it->second.current = nullptr;
    // Denied loads, loads that never started, and ends without a report simply vanish.
    if (!reportCancel || !started) return;
    later([load, provisional](SimulatedPage& page) {
        if (page.client_)
            page.client_->didFailLoad(page.frameInfo(load->frame), load->navigation, cancelledLoadError(), provisional);
    });
}

void SimulatedPage::start(const std::shared_ptr<Load>& load, bool thenFinish) {
    // Only an Allowed load starts, so repeated or stale start tasks do nothing.
    if (load->stage != Load::Stage::Allowed) return;
    load->stage = Load::Stage::Started;
    // The client's user agent is read at start; it is stored in the record and, for the main
    // frame, as the answer to "navigator.userAgent".
    const std::string userAgent = client_ ? client_->userAgentForLoad() : defaultWebUserAgent();
    if (load->record) loads_[*load->record].userAgent = userAgent;
    if (load->frame == kMainFrame) lastUserAgent_ = userAgent;
    if (client_) client_->didStartLoad(frameInfo(load->frame), load->navigation);
    // A played Start passes false, leaving finish to later played events.
    if (thenFinish) later([load](SimulatedPage& page) { page.finish(load); });
}

void SimulatedPage::commit(const std::shared_ptr<Load>& load) {
    // A played Commit may come before any Start, so Allowed is accepted as well.
    if (load->stage != Load::Stage::Allowed && load->stage != Load::Stage::Started) return;
    load->stage = Load::Stage::Committed;
    frame(load->frame).request = load->request;
    if (load->frame != kMainFrame) return;
    // A main-frame commit sets the title to an empty string, not nullopt; only
    // terminateContentProcess() clears it.
    title_ = "";
    // The new document has none of the old one's sub-frames.
    std::erase_if(frames_, [](const auto& entry) { return entry.first != kMainFrame && !entry.second.current; });
    // Back/forward only moves the index, and a reload leaves history alone. Any other load drops
    // the forward entries and appends: [A, B, C] at index 0 with new load D becomes [A, D] at
    // index 1, and the first load goes from -1 to [X] at index 0.
    if (load->historyTarget) {
        historyIndex_ = *load->historyTarget;
    } else if (load->type != NavigationType::Reload) {
        history_.resize(static_cast<std::size_t>(historyIndex_ + 1));
        history_.push_back(load->request);
        ++historyIndex_;
    }
}

void SimulatedPage::finish(const std::shared_ptr<Load>& load) {
    if (load->stage != Load::Stage::Started && load->stage != Load::Stage::Committed) return;
    // Committing first updates the frame's request before didFinishLoad reports it.
    commit(load);
    end(load, false);
    if (client_) client_->didFinishLoad(frameInfo(load->frame), load->navigation);
}

void SimulatedPage::stopLoading() {
    // The loop walks a copy because end() erases each load from active_.
    const auto loads = active_;
    for (const auto& load : loads) end(load, true);
}

bool SimulatedPage::isLoading() const {
    // Only main-frame loads count, from Deciding on; sub-frame loads never make the page loading.
    return std::any_of(active_.begin(), active_.end(), [](const auto& load) { return load->frame == kMainFrame; });
}

std::shared_ptr<const UrlRequest> SimulatedPage::currentRequest() const {
    auto it = frames_.find(kMainFrame);
    return it == frames_.end() ? nullptr : it->second.request;
}

// ---- Played sequences

void SimulatedPage::play(std::vector<LoadEvent> events) {
    if (events.empty()) return;
    // One shared queue carries across turns, and each turn delivers a single event.
    auto queue = std::make_shared<std::deque<LoadEvent>>(std::make_move_iterator(events.begin()),
                                                         std::make_move_iterator(events.end()));
    later([queue](SimulatedPage& page) { page.playNext(queue); });
}

void SimulatedPage::playNext(std::shared_ptr<std::deque<LoadEvent>> events) {
    // The queue is never empty here: play() ignores empty lists, and playNext() requeues only
    // while events remain.
    const LoadEvent event = std::move(events->front());
    events->pop_front();
    deliver(event);
    if (!events->empty()) later([events](SimulatedPage& page) { page.playNext(events); });
}

void SimulatedPage::deliver(const LoadEvent& event) {
    // A frame has a current load only once that load is allowed. Without one, events are reported
    // straight to the client with a null navigation.
    auto load = currentLoad(event.frame);
    // The frame is created so that frameInfo() reports it by name.
    frame(event.frame);
    std::shared_ptr<Navigation> navigation = load ? load->navigation : nullptr;
    switch (event.type) {
        case LoadEvent::Type::Start:
            if (load && load->stage == Load::Stage::Allowed) {
                start(load, false);  // the played sequence goes on, not the default one
            } else if (client_) {
                client_->didStartLoad(frameInfo(event.frame), navigation);
            }
            break;
        case LoadEvent::Type::Commit:
            if (load) commit(load);
            break;
        case LoadEvent::Type::Finish:
            // A load not yet started cannot finish through finish(), so a bare finish report goes
            // out instead.
            if (load && (load->stage == Load::Stage::Started || load->stage == Load::Stage::Committed)) {
                finish(load);
            } else if (client_) {
                client_->didFinishLoad(frameInfo(event.frame), navigation);
            }
            break;
        case LoadEvent::Type::Fail: {
            // With no load, the failure counts as provisional. The load ends without a cancel
            // report because the played error is the one reported.
            const bool provisional = !load || load->stage != Load::Stage::Committed;
            if (load) end(load, false);
            if (client_) client_->didFailLoad(frameInfo(event.frame), navigation, event.error, provisional);
            break;
        }
    }
}

std::shared_ptr<SimulatedPage::Load> SimulatedPage::currentLoad(const std::string& frameName) const {
    auto it = frames_.find(frameName);
    return it == frames_.end() ? nullptr : it->second.current;
}

// ---- Frames

std::optional<Url> SimulatedPage::frameUrl(const std::string& frameName) const {
    auto it = frames_.find(frameName);
    // Nullopt for an unknown frame, and for a known frame before its first commit.
    if (it == frames_.end() || !it->second.request) return std::nullopt;
    return it->second.request->url;
}

FrameInfo SimulatedPage::frameInfo(const std::string& frameName) const {
    FrameInfo info;
    info.isMainFrame = frameName == kMainFrame;
    info.name = frameName;
    if (auto it = frames_.find(frameName); it != frames_.end()) info.request = it->second.request;
    // The security origin comes from the shown URL, or from nullopt when the frame shows nothing.
    info.securityOrigin = SecurityOrigin::fromUrl(info.request ? info.request->url : std::nullopt);
    return info;
}

// ---- Messages, panels, process

void SimulatedPage::postMessage(const std::string& name, Json body, const std::string& frameName) {
    // The frame is created now so it exists when the later task names it.
    frame(frameName);
    // The body moves into the task and then on to the client, so a large body is not copied.
    later([name, body = std::move(body), frameName](SimulatedPage& page) mutable {
        if (page.client_) page.client_->didReceiveScriptMessage(name, std::move(body), page.frameInfo(frameName));
    });
}

void SimulatedPage::runAlertPanel(const std::string& message, std::function<void()> done,
                                  const std::string& frameName) {
    later([message, done = std::move(done), frameName](SimulatedPage& page) mutable {
        // With no client the panel is never shown and done is never called.
        if (!page.client_) return;
        // The wrapper lets a null done be passed safely; the client calls the wrapper with its
        // answer.
        page.client_->runAlertPanel(message, page.frameInfo(frameName), [done = std::move(done)] {
            if (done) done();
        });
    });
}

void SimulatedPage::runConfirmPanel(const std::string& message, std::function<void(bool)> done,
                                    const std::string& frameName) {
    later([message, done = std::move(done), frameName](SimulatedPage& page) mutable {
        if (!page.client_) return;
        page.client_->runConfirmPanel(message, page.frameInfo(frameName), [done = std::move(done)](bool ok) {
            if (done) done(ok);
        });
    });
}

void SimulatedPage::runTextInputPanel(const std::string& prompt, std::optional<std::string> defaultText,
                                      std::function<void(std::optional<std::string>)> done,
                                      const std::string& frameName) {
    later([prompt, defaultText = std::move(defaultText), done = std::move(done), frameName](SimulatedPage& page) mutable {
        if (!page.client_) return;
        page.client_->runTextInputPanel(prompt, defaultText, page.frameInfo(frameName),
                                        [done = std::move(done)](std::optional<std::string> text) {
                                            if (done) done(std::move(text));
                                        });
    });
}

void SimulatedPage::terminateContentProcess() {
    // All effects happen on a later turn: the title becomes nullopt, and every active load ends
    // without a cancel report.
    later([](SimulatedPage& page) {
        page.title_ = std::nullopt;
        const auto loads = page.active_;
        for (const auto& load : loads) page.end(load, false);
        if (page.client_) page.client_->webContentProcessDidTerminate();
    });
}

// ---- Evaluation

void SimulatedPage::addEvaluationHandler(EvaluationHandler handler) {
    // Empty functions are ignored, so evaluate() never calls one.
    if (handler) evaluationHandlers_.push_back(std::move(handler));
}

void SimulatedPage::evaluateJavaScript(const std::string& script, std::function<void(EvaluationResult)> completion) {
    // The script is recorded at the call, before its evaluation runs on a later turn.
    evaluatedScripts_.push_back(script);
    later([script, completion = std::move(completion)](SimulatedPage& page) {
        EvaluationResult result = page.evaluate(script);
        if (completion) completion(std::move(result));
    });
}

EvaluationResult SimulatedPage::evaluateJavaScriptAndWait(const std::string& script,
                                                          std::function<void(EvaluationResult)> late) {
    evaluatedScripts_.push_back(script);
    // While held, the script is recorded and queued and a timeout failure returns at once; late
    // receives the real result after release.
    if (holdsEvaluations_) {
        heldEvaluations_.emplace_back(script, std::move(late));
        return EvaluationResult::failure(evaluationTimedOutError());
    }
    return evaluate(script);
}

void SimulatedPage::holdSynchronousEvaluations() { holdsEvaluations_ = true; }

void SimulatedPage::releaseSynchronousEvaluations() {
    holdsEvaluations_ = false;
    // The list is taken out first, so a handler that holds again during the loop queues into a
    // fresh list rather than the one being walked.
    auto held = std::move(heldEvaluations_);
    heldEvaluations_.clear();
    for (auto& [script, late] : held) {
        EvaluationResult result = evaluate(script);
        // Each script is evaluated now, in order, but each late result is handed on in its own
        // later task.
        if (late) later([late = std::move(late), result = std::move(result)](SimulatedPage&) mutable { late(std::move(result)); });
    }
}

EvaluationResult SimulatedPage::evaluate(const std::string& script) {
    // A copy: a handler may add handlers or drive the page while it answers.
    const auto handlers = evaluationHandlers_;
    // The walk runs from the newest handler to the oldest, and the first non-nullopt answer wins.
    for (auto it = handlers.rbegin(); it != handlers.rend(); ++it)
        if (auto answer = (*it)(*this, script)) return std::move(*answer);
    // The built-in answers apply only when no handler answered.
    if (script == "location.href") {
        auto url = frameUrl(kMainFrame);
        return Json(url ? url->absoluteString() : "about:blank");
    }
    if (script == "navigator.userAgent") return Json(lastUserAgent_.value_or(defaultWebUserAgent()));
    // Any other script gets a default-constructed result.
    return EvaluationResult{};
}

void SimulatedPage::later(std::function<void(SimulatedPage&)> task) {
    // Only a weak pointer is captured, so tasks posted for a page that has since been destroyed do
    // nothing.
    std::weak_ptr<SimulatedPage> weak = weak_from_this();
    RunLoop::main().post([weak, task = std::move(task)] {
        if (auto page = weak.lock()) task(*page);
    });
}

}  // namespace platform
