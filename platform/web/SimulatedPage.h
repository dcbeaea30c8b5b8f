#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/web/WebViewBackend.h"

namespace platform {

// The simulated backend of both web view kinds: a page that loads nothing and is driven by the
// test. Its rules:
// - Every decision, load report, script message, panel and evaluation result reaches the web view
//   on a later run-loop turn, never inside the call that caused it; a script's own navigations
//   and messages therefore come after its evaluation has returned.
// - A load (API load or page navigation) is first put to the policy decision with its frame and
//   navigation type. Loads from the web view's API have the type Other; loadHTMLString without a
//   base URL is decided as "about:blank".
// - Allowed loads then report start and finish, each on its own later turn, unless the page holds
//   loads (setHoldsLoads): then the test plays the rest with play().
// - When a load of a frame is allowed, the older loads of that frame are superseded: one that has
//   started fails with code -999 (kUrlErrorCancelled); one that has not, ends without a report.
//   stopLoading() ends every load the same way.
// - A frame shows a load's request once it commits (finish implies commit); the main frame's
//   current request is the very object its decision carried.
// - Evaluations go to the installed handlers, newest first; the first that answers wins. The
//   built-in answers: "location.href" (the main frame's address, "about:blank" before any) and
//   "navigator.userAgent" (the user agent of the last load that started, defaultWebUserAgent()
//   before any). Any other script gives null ("" for the older kind).
// Main thread only.
class SimulatedPage : public WebViewBackend, public std::enable_shared_from_this<SimulatedPage> {
public:
    // The name of the main frame; any other name is a sub-frame (made on first use).
    static inline const std::string kMainFrame;

    // Answers a script, or nullopt to leave it to older handlers and the built-in answers.
    using EvaluationHandler =
        std::function<std::optional<EvaluationResult>(SimulatedPage& page, const std::string& script)>;

    // One step of a load sequence the test plays.
    struct LoadEvent {
        enum class Type { Start, Commit, Finish, Fail };
        Type type = Type::Start;
        std::string frame;
        Error error;

        static LoadEvent start(std::string frame = kMainFrame) { return {Type::Start, std::move(frame), {}}; }
        // Commits the frame's load without a report (so a later failure is not provisional).
        static LoadEvent commit(std::string frame = kMainFrame) { return {Type::Commit, std::move(frame), {}}; }
        static LoadEvent finish(std::string frame = kMainFrame) { return {Type::Finish, std::move(frame), {}}; }
        static LoadEvent fail(Error error, std::string frame = kMainFrame) {
            return {Type::Fail, std::move(frame), std::move(error)};
        }
        // A failure in the URL-loading domain with the given code.
        static LoadEvent fail(long code, std::string frame = kMainFrame) {
            return fail(Error{kUrlErrorDomain, code, "load failed"}, std::move(frame));
        }
    };

    enum class LoadKind { Request, HtmlString, FileUrl, Reload, BackForward };

    // One load the web view's API asked for.
    struct LoadRecord {
        LoadKind kind = LoadKind::Request;
        std::shared_ptr<const UrlRequest> request;
        std::optional<std::string> html;          // loadHTMLString
        std::optional<Url> baseUrl;               // loadHTMLString
        std::optional<Url> readAccessUrl;         // loadFileUrl
        std::optional<std::string> userAgent;     // what the load sent, once it started
    };

    // One policy question and its answer (nullopt while undecided).
    struct DecisionRecord {
        NavigationAction action;
        std::optional<bool> allowed;
    };

    static std::shared_ptr<SimulatedPage> create(WebViewKind kind);
    // The page behind a web view of either kind; nullptr when it has another backend.
    static std::shared_ptr<SimulatedPage> of(const View& webView);
    // Pages made since the last process reset, and the latest of them while it lives.
    static std::size_t createdCount();
    static std::shared_ptr<SimulatedPage> lastCreated();

    WebViewKind kind() const { return kind_; }

    // ---- Driving the page (the test's side)

    void setHoldsLoads(bool hold) { holdsLoads_ = hold; }
    bool holdsLoads() const { return holdsLoads_; }
    // The page navigates a frame (a link, a form, a script setting location or a frame's src).
    void navigate(const Url& url, NavigationType type = NavigationType::LinkActivated,
                  const std::string& frame = kMainFrame);
    // Plays the events in order, each on its own later turn, for the frames' current loads.
    void play(std::vector<LoadEvent> events);
    // The page posts a script message to the handler `name` (newer kind).
    void postMessage(const std::string& name, Json body, const std::string& frame = kMainFrame);
    // The page opens a panel; `done` receives the answer once the web view's side gives it.
    void runAlertPanel(const std::string& message, std::function<void()> done = nullptr,
                       const std::string& frame = kMainFrame);
    void runConfirmPanel(const std::string& message, std::function<void(bool)> done = nullptr,
                         const std::string& frame = kMainFrame);
    void runTextInputPanel(const std::string& prompt, std::optional<std::string> defaultText,
                           std::function<void(std::optional<std::string>)> done = nullptr,
                           const std::string& frame = kMainFrame);
    // The web content process ends: the title is lost, loads end without reports, and the web
    // view hears of it.
    void terminateContentProcess();
    void setTitle(std::optional<std::string> title) { title_ = std::move(title); }
    void addEvaluationHandler(EvaluationHandler handler);
    // A page that stops answering: while held, a synchronous evaluation times out at once and its
    // script waits; releasing runs the waiting scripts in order and hands each late result on.
    void holdSynchronousEvaluations();
    void releaseSynchronousEvaluations();

    // The address a frame shows (nullopt before its first load commits).
    std::optional<Url> frameUrl(const std::string& frame = kMainFrame) const;
    FrameInfo frameInfo(const std::string& frame = kMainFrame) const;

    // ---- Records

    const std::deque<std::string>& evaluatedScripts() const { return evaluatedScripts_; }
    void forgetEvaluatedScripts() { evaluatedScripts_.clear(); }
    const std::deque<LoadRecord>& loads() const { return loads_; }
    const std::deque<DecisionRecord>& decisions() const { return decisions_; }

    // ---- WebViewBackend

    void setClient(std::shared_ptr<WebViewBackendClient> client) override { client_ = std::move(client); }
    std::shared_ptr<Navigation> loadRequest(std::shared_ptr<const UrlRequest> request) override;
    std::shared_ptr<Navigation> loadHTMLString(const std::string& html, const std::optional<Url>& baseUrl) override;
    std::shared_ptr<Navigation> loadFileUrl(const Url& url, const Url& readAccessUrl) override;
    std::shared_ptr<Navigation> reload() override;
    std::shared_ptr<Navigation> goBack() override;
    std::shared_ptr<Navigation> goForward() override;
    void stopLoading() override;
    bool canGoBack() const override { return historyIndex_ > 0; }
    bool canGoForward() const override { return historyIndex_ + 1 < static_cast<long>(history_.size()); }
    bool isLoading() const override;
    std::shared_ptr<const UrlRequest> currentRequest() const override;
    std::optional<std::string> title() const override { return title_; }
    void evaluateJavaScript(const std::string& script, std::function<void(EvaluationResult)> completion) override;
    EvaluationResult evaluateJavaScriptAndWait(const std::string& script,
                                               std::function<void(EvaluationResult)> late) override;
    void setServesUrlLoadingHandlers(bool on) override { servesUrlLoadingHandlers_ = on; }
    bool servesUrlLoadingHandlers() const override { return servesUrlLoadingHandlers_; }

private:
    // Only create() makes one: the key's type is private.
    struct CreateKey {
        explicit CreateKey() = default;
    };

public:
    SimulatedPage(CreateKey, WebViewKind kind) : kind_(kind) {}

private:
    struct Load {
        enum class Stage { Deciding, Allowed, Started, Committed, Ended };
        std::uint64_t sequence = 0;
        std::string frame;
        std::shared_ptr<const UrlRequest> request;
        std::shared_ptr<Navigation> navigation;  // main frame only
        NavigationType type = NavigationType::Other;
        Stage stage = Stage::Deciding;
        std::optional<std::size_t> record;        // index into loads_
        std::optional<long> historyTarget;        // back/forward: the history entry it shows
    };

    struct Frame {
        std::shared_ptr<const UrlRequest> request;  // the document shown
        std::shared_ptr<Load> current;              // the allowed load in progress
    };

    std::shared_ptr<Navigation> beginLoad(const std::string& frame, std::shared_ptr<const UrlRequest> request,
                                          NavigationType type, std::optional<LoadRecord> record,
                                          std::optional<long> historyTarget = std::nullopt);
    std::shared_ptr<Navigation> goToHistoryEntry(long index);
    void askPolicy(const std::shared_ptr<Load>& load);
    void decided(const std::shared_ptr<Load>& load, std::size_t decision, bool allow);
    void end(const std::shared_ptr<Load>& load, bool reportCancel);
    void start(const std::shared_ptr<Load>& load, bool thenFinish);
    void commit(const std::shared_ptr<Load>& load);
    void finish(const std::shared_ptr<Load>& load);
    void deliver(const LoadEvent& event);
    void playNext(std::shared_ptr<std::deque<LoadEvent>> events);
    std::shared_ptr<Load> currentLoad(const std::string& frame) const;
    Frame& frame(const std::string& name) { return frames_[name]; }
    EvaluationResult evaluate(const std::string& script);
    // Runs `task` on a later run-loop turn while the page lives.
    void later(std::function<void(SimulatedPage&)> task);

    WebViewKind kind_;
    std::shared_ptr<WebViewBackendClient> client_;
    bool holdsLoads_ = false;
    bool servesUrlLoadingHandlers_ = false;
    std::uint64_t nextSequence_ = 1;
    std::vector<std::shared_ptr<Load>> active_;  // loads not ended, oldest first
    std::map<std::string, Frame> frames_;
    std::vector<std::shared_ptr<const UrlRequest>> history_;
    long historyIndex_ = -1;
    std::optional<std::string> title_;
    std::optional<std::string> lastUserAgent_;
    std::vector<EvaluationHandler> evaluationHandlers_;
    bool holdsEvaluations_ = false;
    std::deque<std::pair<std::string, std::function<void(EvaluationResult)>>> heldEvaluations_;

    std::deque<std::string> evaluatedScripts_;
    std::deque<LoadRecord> loads_;
    std::deque<DecisionRecord> decisions_;
};

}  // namespace platform
