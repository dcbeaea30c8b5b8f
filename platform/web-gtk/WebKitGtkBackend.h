#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/web/UserContentController.h"
#include "platform/web/WebViewBackend.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _GCancellable GCancellable;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _WebKitScriptDialog WebKitScriptDialog;

namespace platform {

class LongPressGate;
struct WebViewConfiguration;

// The real backend of both web view kinds: one WebKit web view per instance.
// - Newer kind: the web context of the configuration's process pool, the script message handlers of
//   its user content controller (followed as names come and go), its own user content manager. The
//   engine does not say which frame posted a message: a user script of the top frame sends that
//   frame's messages under secret names; messages from other frames arrive as from a sub-frame.
// - Older kind: the shared context of the older kind (with the process's URL-loading handlers),
//   no script message handlers, and a synchronous evaluation (bounded; a result that comes after
//   the time-out goes to the waiter's late receiver). The page's alert, confirm and prompt are
//   dialogs of the backend's own (named kPagePanelName), answered through GLib alone, so they are
//   shown and answered while a synchronous evaluation waits too.
// - Every report reaches the client on a later run-loop turn. The policy question is answered when
//   the client decides; the engine waits meanwhile. The main frame's document is not made before
//   the client has heard that its load started.
// - The engine does not say which frame a navigation is for: see decidePolicy for how it is told.
//   Load reports are the main frame's only.
// - Each load sends the client's user agent; the platform's default text stands for the engine's own.
// - While a long-press recogniser watches the web view's content, long presses and right clicks
//   do not reach the page (LongPressGate).
// Main thread only. No engine callback outlives the backend.
class WebKitGtkBackend final : public WebViewBackend,
                               public UserContentController::Observer,
                               public std::enable_shared_from_this<WebKitGtkBackend> {
public:
    // How long evaluateJavaScriptAndWait waits for the page before it gives up.
    static constexpr Duration kSynchronousEvaluationLimit = std::chrono::seconds(5);
    // How long it waits while the view's web content process has not answered yet (it is starting,
    // slowly on a busy machine): no page can be hung before the process shows a document.
    static constexpr Duration kProcessStartLimit = std::chrono::seconds(30);
    // The widget name of the older kind's page panels (GtkDialog; "OK" answers 0, "Cancel" 1).
    static constexpr const char* kPagePanelName = "brs-page-panel";

    static std::shared_ptr<WebKitGtkBackend> create(WebViewKind kind, const WebViewConfiguration* configuration);
    ~WebKitGtkBackend() override;
    WebKitGtkBackend(const WebKitGtkBackend&) = delete;
    WebKitGtkBackend& operator=(const WebKitGtkBackend&) = delete;

    WebViewKind kind() const { return kind_; }
    // The engine's widget (for the display) and web view. While the display does not show it, the
    // widget waits in an offscreen window of its own: a page that is never on screen counts as
    // hidden to the engine, which then slows its timers down.
    GtkWidget* widget() const;
    WebKitWebView* webKitView() const { return view_; }
    // Takes a backend's widget out of wherever the display put it, back into its offscreen window.
    static void park(GtkWidget* widget);

    // ---- WebViewBackend
    void setClient(std::shared_ptr<WebViewBackendClient> client) override;
    std::shared_ptr<Navigation> loadRequest(std::shared_ptr<const UrlRequest> request) override;
    std::shared_ptr<Navigation> loadHTMLString(const std::string& html, const std::optional<Url>& baseUrl) override;
    std::shared_ptr<Navigation> loadFileUrl(const Url& url, const Url& readAccessUrl) override;
    std::shared_ptr<Navigation> reload() override;
    std::shared_ptr<Navigation> goBack() override;
    std::shared_ptr<Navigation> goForward() override;
    void stopLoading() override;
    bool canGoBack() const override;
    bool canGoForward() const override;
    bool isLoading() const override;
    std::shared_ptr<const UrlRequest> currentRequest() const override { return currentRequest_; }
    std::optional<std::string> title() const override;
    void evaluateJavaScript(const std::string& script, std::function<void(EvaluationResult)> completion) override;
    EvaluationResult evaluateJavaScriptAndWait(const std::string& script,
                                               std::function<void(EvaluationResult)> late) override;
    void setServesUrlLoadingHandlers(bool on) override;
    bool servesUrlLoadingHandlers() const override { return servesUrlLoadingHandlers_; }
    void setMediaPlaybackRequiresUserAction(bool on) override;
    void setAllowsInlineMediaPlayback(bool on) override;
    void setSuppressesIncrementalRendering(bool on) override;

    // ---- UserContentController::Observer
    void scriptMessageHandlerAdded(const std::string& name) override;
    void scriptMessageHandlerRemoved(const std::string& name) override;

private:
    // Only create() makes one: the key's type is private.
    struct CreateKey {
        explicit CreateKey() = default;
    };

public:
    WebKitGtkBackend(CreateKey, WebViewKind kind, const WebViewConfiguration* configuration);

private:
    struct MessageChannel;
    struct PagePanel;
    struct Signals;

    void showPagePanel(WebKitScriptDialog* dialog);
    void answerPagePanel(PagePanel* panel, int response);
    void closePagePanel(PagePanel* panel);

    void connectSignals();
    void registerHandler(const std::string& name);
    void installFrameMarker();
    std::shared_ptr<Navigation> expect(std::shared_ptr<const UrlRequest> request);
    std::shared_ptr<Navigation> takeNavigation(std::deque<std::shared_ptr<Navigation>>& list, const std::string& uri);
    // Whether a sub-frame's script named `uri` as a link or form it follows (and forgets it).
    bool takeFrameNavigation(const std::string& uri);
    void applyUserAgent();
    FrameInfo mainFrame() const;
    // Runs `task` on a later run-loop turn while the backend lives and has a client.
    void later(std::function<void(WebKitGtkBackend&, WebViewBackendClient&)> task);

    // Engine signals (see Signals in the source).
    bool decidePolicy(void* decision, int type);
    bool holdPageResponse(void* decision);
    void loadChanged(int event);
    void loadFailed(int event, const void* error);
    void uriChanged();
    void processTerminated();
    bool scriptDialog(void* dialog);
    void scriptMessage(const std::string& name, bool topFrame, void* result);

    WebViewKind kind_;
    std::weak_ptr<UserContentController> userContentController_;
    WebKitWebView* view_ = nullptr;
    GtkWidget* offscreen_ = nullptr;
    WebKitUserContentManager* contentManager_ = nullptr;
    GCancellable* cancellable_ = nullptr;
    std::shared_ptr<WebViewBackendClient> client_;
    std::string frameToken_;  // the secret part of the top frame's handler names
    std::vector<std::unique_ptr<MessageChannel>> channels_;
    std::vector<std::unique_ptr<PagePanel>> panels_;  // the older kind's panels on screen
    std::unique_ptr<LongPressGate> longPress_;

    // Navigations the API started, waiting for their policy question (oldest first).
    std::deque<std::shared_ptr<Navigation>> requested_;
    std::weak_ptr<Navigation> lastRequested_;  // the latest of them
    // Navigations allowed, waiting for their load to start.
    std::deque<std::shared_ptr<Navigation>> allowed_;
    std::deque<std::string> frameNavigations_;  // links and forms sub-frames follow, oldest first
    bool gestureInSubframe_ = false;           // the user's last action was in a sub-frame
    std::shared_ptr<Navigation> provisional_;  // the main-frame load in progress
    std::shared_ptr<Navigation> committed_;    // the load of the document shown
    std::shared_ptr<const UrlRequest> currentRequest_;
    std::uint64_t loadsStarted_ = 0;           // main-frame loads started so far
    bool loadCalled_ = false;                  // inside the engine's call that starts a load
    bool uncommitted_ = false;                 // a main-frame load started and its document is not shown yet
    bool servesUrlLoadingHandlers_ = false;
    bool failed_ = false;                      // the load in progress reported its failure
    bool substitute_ = false;                  // the engine's empty document for a load it refused
    bool terminated_ = false;                  // the web content process ended; no title until the next commit
    bool processAnswered_ = false;             // the web content process answered a script or showed a document
};

}  // namespace platform
