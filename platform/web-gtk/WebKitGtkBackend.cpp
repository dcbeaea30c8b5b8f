#include "platform/web-gtk/WebKitGtkBackend.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <random>

#include <webkit2/webkit2.h>

#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/View.h"
#include "platform/web-gtk/GlibRunLoopPump.h"
#include "platform/web-gtk/LongPressGate.h"
#include "platform/web-gtk/ScriptValues.h"
#include "platform/web-gtk/WebKitGtkContext.h"
#include "platform/web/ProcessPool.h"
#include "platform/web/WebUserAgent.h"
#include "platform/web/WebViewConfiguration.h"

namespace platform {
namespace {

// The data key under which a web view's widget names its offscreen window.
constexpr const char* kOffscreenKey = "brs-offscreen-window";
// The widget name of the older kind's page panels, and their buttons' responses.
constexpr int kPanelOk = 0;
constexpr int kPanelCancel = 1;
// At most this many allowed navigations wait for their load to start (a sub-frame's never does);
// as many addresses of links and forms that sub-frames followed wait for their navigation.
constexpr std::size_t kPendingLimit = 16;
// The script world of the backend's own scripts that mark sub-frame navigations; a page's
// scripts cannot reach it.
constexpr const char* kFrameWorld = "brs-frames";

std::string randomToken() {
    std::random_device device;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string token;
    for (int i = 0; i < 32; ++i) token += kHex[device() & 15u];
    return token;
}

// Two texts for one address as the engine may rewrite it (host case, a trailing "/").
bool sameUri(std::string_view a, std::string_view b) {
    auto trim = [](std::string_view text) {
        return !text.empty() && text.back() == '/' ? text.substr(0, text.size() - 1) : text;
    };
    a = trim(a);
    b = trim(b);
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The text of an address up to its first "#".
std::string_view withoutFragment(std::string_view text) { return text.substr(0, text.find('#')); }

// A main-frame request names itself as the main document, as the platform's loads do.
std::shared_ptr<const UrlRequest> asMainDocument(std::shared_ptr<const UrlRequest> request) {
    if (request->mainDocumentUrl) return request;
    auto copy = std::make_shared<UrlRequest>(*request);
    copy->mainDocumentUrl = copy->url;
    return copy;
}

// The request of an address the engine names (all navigations count as the main frame's).
std::shared_ptr<const UrlRequest> requestFor(const char* uri) {
    return asMainDocument(std::make_shared<const UrlRequest>(uri ? Url::parse(uri) : std::nullopt));
}

NavigationType navigationType(WebKitNavigationType type) {
    switch (type) {
    case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED: return NavigationType::LinkActivated;
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED: return NavigationType::FormSubmitted;
    case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD: return NavigationType::BackForward;
    case WEBKIT_NAVIGATION_TYPE_RELOAD: return NavigationType::Reload;
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED: return NavigationType::FormResubmitted;
    default: return NavigationType::Other;
    }
}

// A load error in the platform's terms: a cancelled load is the platform's cancelled error.
Error loadError(const GError* error) {
    if (!error) return Error{kUrlErrorDomain, -1, "load failed"};
    if (error->domain == WEBKIT_NETWORK_ERROR && error->code == WEBKIT_NETWORK_ERROR_CANCELLED)
        return cancelledLoadError();
    if (error->domain == WEBKIT_POLICY_ERROR && error->code == WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)
        return Error{"WebKitErrorDomain", 102, "Frame load interrupted"};
    return Error{g_quark_to_string(error->domain), error->code, error->message ? error->message : ""};
}

// One reference to an engine object that must be answered once; unanswered ones are answered
// with `fallback` when the last copy of the reference goes away.
template <typename T>
class Pending {
public:
    Pending(T* object, void (*fallback)(T*)) : object_(object), fallback_(fallback) { g_object_ref(object_); }
    ~Pending() {
        if (object_ && fallback_) fallback_(object_);
        if (object_) g_object_unref(object_);
    }
    Pending(const Pending&) = delete;
    Pending& operator=(const Pending&) = delete;
    // The object to answer, or nullptr when it was answered; the answer is the caller's.
    T* take() {
        T* object = object_;
        if (object) fallback_ = nullptr;
        return object;
    }
    void done() {
        if (object_) g_object_unref(object_);
        object_ = nullptr;
    }

private:
    T* object_;
    void (*fallback_)(T*);
};

// Script dialogs are boxed, not GObjects.
class PendingDialog {
public:
    explicit PendingDialog(WebKitScriptDialog* dialog) : dialog_(webkit_script_dialog_ref(dialog)) {}
    ~PendingDialog() { finish(); }
    PendingDialog(const PendingDialog&) = delete;
    PendingDialog& operator=(const PendingDialog&) = delete;
    WebKitScriptDialog* get() const { return dialog_; }
    // Lets the page go on (an unanswered dialog ends as dismissed).
    void finish() {
        if (!dialog_) return;
        webkit_script_dialog_close(dialog_);
        webkit_script_dialog_unref(dialog_);
        dialog_ = nullptr;
    }

private:
    WebKitScriptDialog* dialog_;
};

struct WaitState {
    bool done = false;
    bool timedOut = false;
    EvaluationResult result;
    std::function<void(EvaluationResult)> late;  // receives the result that comes after the time-out
};

struct EvaluationCall {
    std::weak_ptr<WebKitGtkBackend> backend;
    std::function<void(EvaluationResult)> completion;
    std::shared_ptr<WaitState> wait;  // set for a synchronous evaluation
};

// Whether the engine reports between run-loop turns, with no shell code on the stack: then the
// client hears of it at once, in the turn the engine gives it. Inside a task, or while a
// synchronous evaluation waits, it hears on a later turn.
bool betweenTurns() { return !insideGlibWait() && !RunLoop::main().runningTask(); }

std::shared_ptr<ProcessPool> fallbackPool() {
    static const auto pool = std::make_shared<ProcessPool>();
    return pool;
}

}  // namespace

// One name registered with the engine, the data of its signal connection: a handler's own name
// (messages of any frame), or its secret name that only the top frame's script knows.
struct WebKitGtkBackend::MessageChannel {
    WebKitGtkBackend* backend;
    std::string name;        // the handler's name
    std::string engineName;  // the name registered with the engine
    bool topFrame = false;
    gulong handlerId = 0;
};

// One of the older kind's own panels: a dialog in front of the page that the user answers. It
// lives in GTK alone (its answer comes through GLib, never through the run loop), so it is shown
// and answered while a synchronous evaluation waits for the page too.
struct WebKitGtkBackend::PagePanel {
    WebKitGtkBackend* backend = nullptr;
    WebKitScriptDialog* dialog = nullptr;  // referenced until answered
    GtkWidget* window = nullptr;
    GtkWidget* entry = nullptr;            // a prompt's text field
};

// The engine's signals, passed on to the backend (connected with the backend as data and
// disconnected when it goes away).
struct WebKitGtkBackend::Signals {
    static gboolean decidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer self) {
        return static_cast<WebKitGtkBackend*>(self)->decidePolicy(decision, type);
    }
    static void loadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
        static_cast<WebKitGtkBackend*>(self)->loadChanged(event);
    }
    static gboolean loadFailed(WebKitWebView*, WebKitLoadEvent event, gchar*, GError* error, gpointer self) {
        static_cast<WebKitGtkBackend*>(self)->loadFailed(event, error);
        return TRUE;  // no error page of the engine's own: the shell shows its own
    }
    static void uriChanged(WebKitWebView*, GParamSpec*, gpointer self) {
        static_cast<WebKitGtkBackend*>(self)->uriChanged();
    }
    static void processTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self) {
        static_cast<WebKitGtkBackend*>(self)->processTerminated();
    }
    static gboolean scriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self) {
        return static_cast<WebKitGtkBackend*>(self)->scriptDialog(dialog);
    }
    static void panelResponse(GtkDialog*, gint response, gpointer data) {
        auto* panel = static_cast<PagePanel*>(data);
        panel->backend->answerPagePanel(panel, response);
    }
    static void frameNavigation(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
        JSCValue* value = webkit_javascript_result_get_js_value(result);
        if (value && jsc_value_is_boolean(value)) {
            static_cast<WebKitGtkBackend*>(self)->gestureInSubframe_ = jsc_value_to_boolean(value);
            return;
        }
        if (!value || !jsc_value_is_string(value)) return;
        char* text = jsc_value_to_string(value);
        auto& marks = static_cast<WebKitGtkBackend*>(self)->frameNavigations_;
        marks.emplace_back(text ? text : "");
        g_free(text);
        if (marks.size() > kPendingLimit) marks.pop_front();
    }
    static void scriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
        auto* channel = static_cast<MessageChannel*>(data);
        channel->backend->scriptMessage(channel->name, channel->topFrame, result);
    }
    static void evaluated(GObject* source, GAsyncResult* asyncResult, gpointer data) {
        std::unique_ptr<EvaluationCall> call(static_cast<EvaluationCall*>(data));
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), asyncResult, &error);
        EvaluationResult result;
        bool cancelled = false;
        if (error) {
            cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
            // A value without a transferable form is null, as for the simulated page.
            if (!g_error_matches(error, WEBKIT_JAVASCRIPT_ERROR, WEBKIT_JAVASCRIPT_ERROR_INVALID_RESULT))
                result = EvaluationResult::javaScriptException();
            g_error_free(error);
        } else {
            result = EvaluationResult(jsonOf(value));
        }
        if (value) g_object_unref(value);
        if (auto backend = call->backend.lock(); backend && !cancelled) backend->processAnswered_ = true;
        if (call->wait && call->wait->timedOut) {
            // The page answers after all: the waiter gave up, its late receiver takes the result.
            if (!call->wait->late) return;
            RunLoop::main().post([backend = call->backend, late = std::move(call->wait->late),
                                  result = std::move(result)]() mutable {
                if (backend.lock()) late(std::move(result));
            });
            return;
        }
        if (call->wait) {
            call->wait->result = std::move(result);
            call->wait->done = true;
            return;
        }
        if (cancelled || !call->completion) return;
        if (betweenTurns()) {
            if (call->backend.lock()) call->completion(std::move(result));
            return;
        }
        RunLoop::main().post([backend = call->backend, completion = std::move(call->completion),
                              result = std::move(result)]() mutable {
            if (backend.lock()) completion(std::move(result));
        });
    }
};

std::shared_ptr<WebKitGtkBackend> WebKitGtkBackend::create(WebViewKind kind, const WebViewConfiguration* configuration) {
    auto backend = std::make_shared<WebKitGtkBackend>(CreateKey(), kind, configuration);
    backend->connectSignals();
    if (auto controller = backend->userContentController_.lock()) {
        controller->addObserver(backend);
        for (const auto& name : controller->scriptMessageHandlerNames()) backend->registerHandler(name);
    }
    backend->installFrameMarker();
    return backend;
}

WebKitGtkBackend::WebKitGtkBackend(CreateKey, WebViewKind kind, const WebViewConfiguration* configuration)
    : kind_(kind), frameToken_(randomToken()) {
    WebKitWebContext* context = nullptr;
    if (kind == WebViewKind::Legacy || !configuration) {
        context = WebKitGtkContext::legacy();
    } else {
        context = WebKitGtkContext::forProcessPool(configuration->processPool ? configuration->processPool
                                                                              : fallbackPool());
        userContentController_ = configuration->userContentController;
    }
    contentManager_ = webkit_user_content_manager_new();
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                         contentManager_, nullptr));
    g_object_ref_sink(view_);
    cancellable_ = g_cancellable_new();
    offscreen_ = gtk_offscreen_window_new();
    g_object_set_data(G_OBJECT(view_), kOffscreenKey, offscreen_);
    park(GTK_WIDGET(view_));
    gtk_widget_show_all(offscreen_);
    longPress_ = std::make_unique<LongPressGate>(GTK_WIDGET(view_), [this] {
        auto view = client_ ? client_->view() : nullptr;
        return view ? LongPressGate::recognizerOf(*view) : nullptr;
    });

    WebKitSettings* settings = webkit_web_view_get_settings(view_);
    webkit_settings_set_user_agent(settings, WebKitGtkContext::engineUserAgent().c_str());
    if (kind == WebViewKind::Legacy) {
        // File pages read the files of the bundle and the app's folders, as the platform's older
        // web view lets them; the request filter refuses every other file. No filter, no access.
        if (WebKitUserContentFilter* filter = WebKitGtkContext::legacyFileFilter()) {
            webkit_user_content_manager_add_filter(contentManager_, filter);
            webkit_settings_set_allow_file_access_from_file_urls(settings, TRUE);
        }
    }
    if (configuration && kind == WebViewKind::Modern) {
        webkit_settings_set_media_playback_requires_user_gesture(settings,
                                                                 configuration->mediaPlaybackRequiresUserAction);
        webkit_settings_set_media_playback_allows_inline(settings, configuration->allowsInlineMediaPlayback);
        if (configuration->suppressesIncrementalRendering) setSuppressesIncrementalRendering(true);
        if (configuration->preferences && configuration->preferences->minimumFontSize() > 0)
            webkit_settings_set_minimum_font_size(settings,
                                                  static_cast<guint32>(configuration->preferences->minimumFontSize()));
    }
}

WebKitGtkBackend::~WebKitGtkBackend() {
    longPress_.reset();
    while (!panels_.empty()) closePagePanel(panels_.back().get());
    g_cancellable_cancel(cancellable_);
    g_object_unref(cancellable_);
    g_signal_handlers_disconnect_by_data(view_, this);
    for (const auto& channel : channels_) g_signal_handler_disconnect(contentManager_, channel->handlerId);
    channels_.clear();
    if (GtkWidget* parent = gtk_widget_get_parent(GTK_WIDGET(view_)))
        gtk_container_remove(GTK_CONTAINER(parent), GTK_WIDGET(view_));
    g_object_set_data(G_OBJECT(view_), kOffscreenKey, nullptr);
    gtk_widget_destroy(offscreen_);
    gtk_widget_destroy(GTK_WIDGET(view_));
    g_object_unref(view_);
    g_object_unref(contentManager_);
}

GtkWidget* WebKitGtkBackend::widget() const { return GTK_WIDGET(view_); }

void WebKitGtkBackend::park(GtkWidget* widget) {
    auto* offscreen = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(widget), kOffscreenKey));
    GtkWidget* parent = gtk_widget_get_parent(widget);
    if (!offscreen || parent == offscreen) return;
    g_object_ref(widget);
    if (parent) gtk_container_remove(GTK_CONTAINER(parent), widget);
    gtk_container_add(GTK_CONTAINER(offscreen), widget);
    g_object_unref(widget);
}

void WebKitGtkBackend::setClient(std::shared_ptr<WebViewBackendClient> client) {
    client_ = std::move(client);
    // The offscreen page takes the size of its view.
    if (auto view = client_ ? client_->view() : nullptr) {
        const Size size = view->frame().size;
        gtk_widget_set_size_request(GTK_WIDGET(view_), std::max(1, static_cast<int>(size.width)),
                                    std::max(1, static_cast<int>(size.height)));
    }
}

void WebKitGtkBackend::connectSignals() {
    g_signal_connect(view_, "decide-policy", G_CALLBACK(Signals::decidePolicy), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(Signals::loadChanged), this);
    g_signal_connect(view_, "load-failed", G_CALLBACK(Signals::loadFailed), this);
    g_signal_connect(view_, "notify::uri", G_CALLBACK(Signals::uriChanged), this);
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(Signals::processTerminated), this);
    g_signal_connect(view_, "script-dialog", G_CALLBACK(Signals::scriptDialog), this);
    const std::string name = frameToken_ + "frame";
    g_signal_connect(contentManager_, ("script-message-received::" + name).c_str(),
                     G_CALLBACK(Signals::frameNavigation), this);
    webkit_user_content_manager_register_script_message_handler_in_world(contentManager_, name.c_str(), kFrameWorld);
}

void WebKitGtkBackend::registerHandler(const std::string& name) {
    if (std::any_of(channels_.begin(), channels_.end(), [&](const auto& c) { return c->name == name; })) return;
    std::vector<std::unique_ptr<MessageChannel>> made;
    for (const bool topFrame : {false, true}) {
        auto channel = std::make_unique<MessageChannel>(
            MessageChannel{this, name, topFrame ? frameToken_ + name : name, topFrame});
        // Connected before the name is registered, so no message can come unheard.
        const std::string signal = "script-message-received::" + channel->engineName;
        channel->handlerId = g_signal_connect(contentManager_, signal.c_str(), G_CALLBACK(Signals::scriptMessage),
                                              channel.get());
        if (!webkit_user_content_manager_register_script_message_handler(contentManager_,
                                                                          channel->engineName.c_str())) {
            g_signal_handler_disconnect(contentManager_, channel->handlerId);
            for (const auto& done : made) {
                webkit_user_content_manager_unregister_script_message_handler(contentManager_, done->engineName.c_str());
                g_signal_handler_disconnect(contentManager_, done->handlerId);
            }
            log(format("WebView: the engine refused the script message handler name '%@'", name));
            return;
        }
        made.push_back(std::move(channel));
    }
    for (auto& channel : made) channels_.push_back(std::move(channel));
}

void WebKitGtkBackend::scriptMessageHandlerAdded(const std::string& name) {
    registerHandler(name);
    installFrameMarker();
}

void WebKitGtkBackend::scriptMessageHandlerRemoved(const std::string& name) {
    std::erase_if(channels_, [&](const std::unique_ptr<MessageChannel>& channel) {
        if (channel->name != name) return false;
        webkit_user_content_manager_unregister_script_message_handler(contentManager_, channel->engineName.c_str());
        g_signal_handler_disconnect(contentManager_, channel->handlerId);
        return true;
    });
    installFrameMarker();
}

// The top frame's script sends each handler's messages through the handler's secret name, which
// no other frame can learn (the engine does not list handler names); the page posts as before.
// The handler objects are kept reachable from the window: an unreachable one would be collected
// and come back without the change. Documents loaded from now on get the current names.
// In every frame, a script of the backend's own world tells whether the user's last action (a
// press, a click, a key) was in a sub-frame; in every sub-frame it also names the links and forms
// the frame follows itself. Both arrive before the navigations they cause ask (see decidePolicy).
void WebKitGtkBackend::installFrameMarker() {
    webkit_user_content_manager_remove_all_scripts(contentManager_);
    const std::string marks =
        "(function(){var h=window.webkit.messageHandlers['" + frameToken_ + "frame'],sub=window!==top;"
        "['pointerdown','pointerup','click','keydown','keyup'].forEach(function(t){"
        "window.addEventListener(t,function(e){if(e.isTrusted)h.postMessage(sub);},true);});"
        "if(!sub)return;"
        "function own(t){return !t||t==='_self';}"
        "document.addEventListener('click',function(e){var n=e.target;"
        "while(n&&!((n.tagName==='A'||n.tagName==='AREA')&&n.href))n=n.parentNode;"
        "if(n&&own(n.target))h.postMessage(String(n.href));},true);"
        "document.addEventListener('submit',function(e){var f=e.target;"
        "if(f&&f.action&&own(f.target))h.postMessage(String(f.action));},true);})();";
    WebKitUserScript* frameScript =
        webkit_user_script_new_for_world(marks.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kFrameWorld, nullptr, nullptr);
    webkit_user_content_manager_add_script(contentManager_, frameScript);
    webkit_user_script_unref(frameScript);
    Json names = Json::array();
    for (const auto& channel : channels_)
        if (!channel->topFrame) names.push_back(channel->name);
    if (names.empty()) return;
    const std::string source =
        "(function(){var h=window.webkit&&window.webkit.messageHandlers;if(!h)return;var n=" + toScriptSafeJson(names) +
        ",t='" + frameToken_ + "',kept=[];for(var i=0;i<n.length;i++){(function(o,q){if(!o||!q)return;kept.push(o);"
        "Object.defineProperty(o,'postMessage',{value:function(b){return q.postMessage(b);}});})(h[n[i]],h[t+n[i]]);}"
        "Object.defineProperty(window,Symbol(),{value:kept});})();";
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(contentManager_, script);
    webkit_user_script_unref(script);
}

void WebKitGtkBackend::later(std::function<void(WebKitGtkBackend&, WebViewBackendClient&)> task) {
    RunLoop::main().post([weak = weak_from_this(), task = std::move(task)] {
        auto self = weak.lock();
        if (!self || !self->client_) return;
        auto client = self->client_;
        task(*self, *client);
    });
}

FrameInfo WebKitGtkBackend::mainFrame() const {
    FrameInfo frame;
    frame.isMainFrame = true;
    frame.request = currentRequest_;
    frame.securityOrigin = SecurityOrigin::fromUrl(currentRequest_ ? currentRequest_->url : std::nullopt);
    return frame;
}

void WebKitGtkBackend::applyUserAgent() {
    if (!client_) return;
    std::string agent = client_->userAgentForLoad();
    // The platform's default text stands for the engine's own agent.
    if (agent == defaultWebUserAgent()) agent = WebKitGtkContext::engineUserAgent();
    WebKitSettings* settings = webkit_web_view_get_settings(view_);
    const char* current = webkit_settings_get_user_agent(settings);
    if (!current || agent != current) webkit_settings_set_user_agent(settings, agent.c_str());
}

// ---- Loads

std::shared_ptr<Navigation> WebKitGtkBackend::expect(std::shared_ptr<const UrlRequest> request) {
    auto navigation = std::make_shared<Navigation>(asMainDocument(std::move(request)));
    requested_.push_back(navigation);
    if (requested_.size() > kPendingLimit) requested_.pop_front();
    lastRequested_ = navigation;
    applyUserAgent();
    return navigation;
}

std::shared_ptr<Navigation> WebKitGtkBackend::takeNavigation(std::deque<std::shared_ptr<Navigation>>& list,
                                                             const std::string& uri) {
    for (auto it = list.begin(); it != list.end(); ++it) {
        const auto& url = (*it)->request()->url;
        if (url && sameUri(url->absoluteString(), uri)) {
            auto navigation = *it;
            list.erase(list.begin(), it + 1);  // older ones will not come any more
            return navigation;
        }
    }
    return nullptr;
}

bool WebKitGtkBackend::takeFrameNavigation(const std::string& uri) {
    for (auto it = frameNavigations_.begin(); it != frameNavigations_.end(); ++it) {
        // A form's address, or the address of its query.
        const bool form = uri.size() > it->size() && uri.compare(0, it->size(), *it) == 0 && uri[it->size()] == '?';
        if (sameUri(*it, uri) || form) {
            frameNavigations_.erase(it);
            return true;
        }
    }
    return false;
}

std::shared_ptr<Navigation> WebKitGtkBackend::loadRequest(std::shared_ptr<const UrlRequest> request) {
    if (!request || !request->url) return nullptr;
    auto navigation = expect(request);
    WebKitURIRequest* engineRequest = webkit_uri_request_new(request->url->absoluteString().c_str());
    if (SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(engineRequest)) {
        for (const auto& [name, value] : request->headers) soup_message_headers_replace(headers, name.c_str(), value.c_str());
    }
    loadCalled_ = true;
    webkit_web_view_load_request(view_, engineRequest);
    loadCalled_ = false;
    g_object_unref(engineRequest);
    return navigation;
}

std::shared_ptr<Navigation> WebKitGtkBackend::loadHTMLString(const std::string& html, const std::optional<Url>& baseUrl) {
    const std::string base = baseUrl ? baseUrl->absoluteString() : "about:blank";
    auto navigation = expect(std::make_shared<const UrlRequest>(Url::parse(base)));
    loadCalled_ = true;
    webkit_web_view_load_html(view_, html.c_str(), base.c_str());
    loadCalled_ = false;
    return navigation;
}

std::shared_ptr<Navigation> WebKitGtkBackend::loadFileUrl(const Url& url, const Url& /*readAccessUrl*/) {
    auto navigation = expect(std::make_shared<const UrlRequest>(url));
    loadCalled_ = true;
    webkit_web_view_load_uri(view_, url.absoluteString().c_str());
    loadCalled_ = false;
    return navigation;
}

std::shared_ptr<Navigation> WebKitGtkBackend::reload() {
    if (!currentRequest_) return nullptr;
    auto navigation = expect(currentRequest_);
    webkit_web_view_reload(view_);
    return navigation;
}

std::shared_ptr<Navigation> WebKitGtkBackend::goBack() {
    if (!canGoBack()) return nullptr;
    WebKitBackForwardListItem* item = webkit_back_forward_list_get_back_item(webkit_web_view_get_back_forward_list(view_));
    auto navigation = expect(requestFor(webkit_back_forward_list_item_get_uri(item)));
    webkit_web_view_go_back(view_);
    return navigation;
}

std::shared_ptr<Navigation> WebKitGtkBackend::goForward() {
    if (!canGoForward()) return nullptr;
    WebKitBackForwardListItem* item =
        webkit_back_forward_list_get_forward_item(webkit_web_view_get_back_forward_list(view_));
    auto navigation = expect(requestFor(webkit_back_forward_list_item_get_uri(item)));
    webkit_web_view_go_forward(view_);
    return navigation;
}

void WebKitGtkBackend::stopLoading() { webkit_web_view_stop_loading(view_); }
bool WebKitGtkBackend::canGoBack() const { return webkit_web_view_can_go_back(view_); }
bool WebKitGtkBackend::canGoForward() const { return webkit_web_view_can_go_forward(view_); }
bool WebKitGtkBackend::isLoading() const { return webkit_web_view_is_loading(view_); }

std::optional<std::string> WebKitGtkBackend::title() const {
    if (!currentRequest_ || terminated_) return std::nullopt;
    const char* title = webkit_web_view_get_title(view_);
    return std::string(title ? title : "");
}

void WebKitGtkBackend::setServesUrlLoadingHandlers(bool on) {
    servesUrlLoadingHandlers_ = on;
    WebKitGtkContext::setServesUrlLoading(view_, on);
}

void WebKitGtkBackend::setMediaPlaybackRequiresUserAction(bool on) {
    webkit_settings_set_media_playback_requires_user_gesture(webkit_web_view_get_settings(view_), on);
}

void WebKitGtkBackend::setAllowsInlineMediaPlayback(bool on) {
    webkit_settings_set_media_playback_allows_inline(webkit_web_view_get_settings(view_), on);
}

// The engine's own setting of that name: painting waits until the page has loaded (or the
// engine's time limit for that has passed).
void WebKitGtkBackend::setSuppressesIncrementalRendering(bool on) {
    WebKitSettings* settings = webkit_web_view_get_settings(view_);
    WebKitFeatureList* features = webkit_settings_get_all_features();
    bool found = false;
    for (gsize i = 0; i < webkit_feature_list_get_length(features) && !found; ++i) {
        WebKitFeature* feature = webkit_feature_list_get(features, i);
        if (std::string_view(webkit_feature_get_identifier(feature)) != "SuppressesIncrementalRendering") continue;
        webkit_settings_set_feature_enabled(settings, feature, on);
        found = true;
    }
    webkit_feature_list_unref(features);
    if (!found && on) log("WebView: the engine cannot hold a page's drawing back until it has loaded");
}

// ---- Evaluation

void WebKitGtkBackend::evaluateJavaScript(const std::string& script, std::function<void(EvaluationResult)> completion) {
    gestureInSubframe_ = false;  // the engine runs the app's scripts as the user's action in the page
    auto* call = new EvaluationCall{weak_from_this(), std::move(completion), nullptr};
    webkit_web_view_evaluate_javascript(view_, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        cancellable_, Signals::evaluated, call);
}

// Runs the main context until the result comes: engine signals go on meanwhile, but everything
// they report waits in the run loop, so no shell code runs inside this call.
EvaluationResult WebKitGtkBackend::evaluateJavaScriptAndWait(const std::string& script,
                                                             std::function<void(EvaluationResult)> late) {
    gestureInSubframe_ = false;
    auto wait = std::make_shared<WaitState>();
    wait->late = std::move(late);
    auto* call = new EvaluationCall{weak_from_this(), nullptr, wait};
    webkit_web_view_evaluate_javascript(view_, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        cancellable_, Signals::evaluated, call);
    // The page's own panels are shown and answered here too (see scriptDialog): the page may be
    // waiting in one before it can run the script.
    const Duration limit = processAnswered_ ? kSynchronousEvaluationLimit : kProcessStartLimit;
    if (!waitInGlib([&] { return wait->done; }, limit)) wait->timedOut = true;
    if (!wait->done) {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limit).count();
        log(format("LegacyWebView: the page did not answer a script within %d seconds", static_cast<int>(seconds)));
        return EvaluationResult::failure(evaluationTimedOutError());
    }
    wait->late = nullptr;
    return std::move(wait->result);
}

// ---- Engine signals

bool WebKitGtkBackend::decidePolicy(void* engineDecision, int type) {
    auto* decision = static_cast<WebKitPolicyDecision*>(engineDecision);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return holdPageResponse(decision);
    const bool newWindow = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
    WebKitNavigationAction* engineAction =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(engineAction));
    const std::string uriText = uri ? uri : "";

    std::shared_ptr<Navigation> navigation = newWindow ? nullptr : takeNavigation(requested_, uriText);
    const bool requested = navigation != nullptr;
    // The engine does not name the frame. A navigation counts as the main frame's when the API
    // asked for it, when it is a redirect while the main frame's document is not shown yet (the
    // main frame is redirected only then), or, if it is no redirect, when it is a reload or a move
    // in the history, or the user started it (a link, a form, a script on the user's action) outside
    // a sub-frame. Any other (a frame's own address or its redirect, a link or form a sub-frame
    // follows, a script's move on a user action in a sub-frame or with no user action, an "about:"
    // document) counts as a sub-frame's, so that a frame's address is never taken for the page's.
    const auto engineType = webkit_navigation_action_get_navigation_type(engineAction);
    const bool byUser = engineType != WEBKIT_NAVIGATION_TYPE_OTHER ||
                        (webkit_navigation_action_is_user_gesture(engineAction) && !gestureInSubframe_);
    const bool redirect = webkit_navigation_action_is_redirect(engineAction);
    const bool frameFollowed = !navigation && !newWindow && takeFrameNavigation(uriText);
    const bool subframe = !navigation && (uriText.rfind("about:", 0) == 0 || frameFollowed ||
                                          (redirect ? !uncommitted_ : !byUser));
    if (!navigation) {
        auto request = std::make_shared<UrlRequest>(uri ? Url::parse(uri) : std::nullopt);
        request->mainDocumentUrl =
            subframe ? subframeMainDocumentUrl(request->url, currentRequest_ ? currentRequest_->url : std::nullopt)
                     : request->url;
        navigation = std::make_shared<Navigation>(std::move(request));
    }

    NavigationAction action;
    action.request = navigation->request();
    action.navigationType = navigationType(webkit_navigation_action_get_navigation_type(engineAction));
    action.sourceFrame = mainFrame();
    action.targetFrame = mainFrame();
    if (subframe) {
        action.targetFrame = FrameInfo{};
        action.targetFrame.isMainFrame = false;
    }
    if (newWindow) {
        // A new window's frame: the shell may vote on its address, but no window is opened.
        action.targetFrame = FrameInfo{};
        action.targetFrame.isMainFrame = false;
        if (const char* name = webkit_navigation_action_get_frame_name(engineAction)) action.targetFrame.name = name;
    }

    auto pending = std::make_shared<Pending<WebKitPolicyDecision>>(decision, webkit_policy_decision_ignore);
    later([pending, action = std::move(action), navigation, newWindow, uriText, requested](WebKitGtkBackend& self,
                                                                                           WebViewBackendClient& client) {
        // A load the app asked for, and then asked for another before this one was decided: the
        // later one replaces it, so it is no page load and goes to nobody (the engine would ask
        // about both, and the client would hear of a load that never starts).
        if (requested && navigation != self.lastRequested_.lock()) {
            if (WebKitPolicyDecision* answer = pending->take()) webkit_policy_decision_ignore(answer);
            pending->done();
            return;
        }
        client.decidePolicy(action, [weak = self.weak_from_this(), pending, navigation, newWindow,
                                     uriText](bool allow) {
            WebKitPolicyDecision* answer = pending->take();
            if (!answer) return;
            auto backend = weak.lock();
            if (allow && !newWindow && backend) {
                // A sub-frame's navigation never starts a main-frame load: the list is bounded.
                backend->applyUserAgent();
                backend->allowed_.push_back(navigation);
                if (backend->allowed_.size() > kPendingLimit) backend->allowed_.pop_front();
                webkit_policy_decision_use(answer);
            } else {
                webkit_policy_decision_ignore(answer);
            }
            pending->done();
        });
    });
    return true;
}

// The main frame's document is made only once the client has heard that its load started (that
// report is queued first): the client readies what the page will read there (a restored storage
// backup, for one), and the engine reads the page's storage as soon as its document exists. The
// engine's own answer follows; a frame's response gets it at once.
bool WebKitGtkBackend::holdPageResponse(void* engineDecision) {
    auto* decision = static_cast<WebKitPolicyDecision*>(engineDecision);
    if (!webkit_response_policy_decision_is_main_frame_main_resource(WEBKIT_RESPONSE_POLICY_DECISION(decision)))
        return false;
    auto pending = std::make_shared<Pending<WebKitPolicyDecision>>(decision, webkit_policy_decision_ignore);
    later([pending](WebKitGtkBackend& self, WebViewBackendClient&) {
        WebKitPolicyDecision* answer = pending->take();
        WEBKIT_WEB_VIEW_GET_CLASS(self.view_)->decide_policy(self.view_, answer, WEBKIT_POLICY_DECISION_TYPE_RESPONSE);
        pending->done();
    });
    return true;
}

void WebKitGtkBackend::loadChanged(int event) {
    const char* uri = webkit_web_view_get_uri(view_);
    const std::string uriText = uri ? uri : "";
    switch (event) {
    case WEBKIT_LOAD_STARTED: {
        ++loadsStarted_;
        uncommitted_ = true;
        auto navigation = takeNavigation(allowed_, uriText);
        substitute_ = false;
        if (!navigation) navigation = std::make_shared<Navigation>(requestFor(uri));
        provisional_ = navigation;
        failed_ = false;
        later([frame = mainFrame(), navigation](WebKitGtkBackend&, WebViewBackendClient& client) {
            client.didStartLoad(frame, navigation);
        });
        break;
    }
    case WEBKIT_LOAD_COMMITTED: {
        uncommitted_ = false;
        processAnswered_ = true;
        if (provisional_ && uriText == "about:blank" && provisional_->request()->url &&
            provisional_->request()->url->scheme() != "about") {
            // The engine refused the load (a restricted port) and shows an empty document in its
            // place, reporting nothing more: the load fails; the empty document is not reported.
            GError* error = g_error_new_literal(WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT,
                                                "Not allowed to use restricted network port");
            later([frame = mainFrame(), refused = provisional_, failure = loadError(error)](WebKitGtkBackend&,
                                                                                          WebViewBackendClient& client) {
                client.didFailLoad(frame, refused, failure, true);
            });
            g_error_free(error);
            substitute_ = true;
            provisional_ = nullptr;
            committed_ = nullptr;
            currentRequest_ = requestFor(uri);
            break;
        }
        if (!provisional_) provisional_ = std::make_shared<Navigation>(requestFor(uri));
        committed_ = provisional_;
        const auto& request = committed_->request();
        // After a redirect the document shown has an address of its own.
        currentRequest_ = request->url && sameUri(request->url->absoluteString(), uriText) ? request : requestFor(uri);
        terminated_ = false;
        break;
    }
    case WEBKIT_LOAD_FINISHED: {
        provisional_ = nullptr;
        uncommitted_ = false;
        if (substitute_ || failed_) {
            substitute_ = false;  // the engine ends a failed or refused load with a finish too
            failed_ = false;
            break;
        }
        later([frame = mainFrame(), navigation = committed_](WebKitGtkBackend&, WebViewBackendClient& client) {
            client.didFinishLoad(frame, navigation);
        });
        break;
    }
    default:
        break;
    }
}

void WebKitGtkBackend::loadFailed(int event, const void* engineError) {
    if (substitute_) return;
    const bool provisional = event != WEBKIT_LOAD_COMMITTED;
    auto navigation = provisional ? provisional_ : committed_;
    failed_ = true;
    uncommitted_ = false;
    later([frame = mainFrame(), navigation, error = loadError(static_cast<const GError*>(engineError)),
           provisional](WebKitGtkBackend&, WebViewBackendClient& client) {
        client.didFailLoad(frame, navigation, error, provisional);
    });
}

// A move to another fragment of the document shown (a link, a script, a step in the history)
// loads nothing: the engine reports no load, only its new address, and it does not wait for the
// answer to its policy question before it moves. The request shown takes the new address on a
// later turn, so that every navigation asked for before the move is decided with the address the
// page had until then.
void WebKitGtkBackend::uriChanged() {
    const char* uri = webkit_web_view_get_uri(view_);
    // A load the API asks for names its address at once, before it is decided or starts.
    if (loadCalled_ || !uri || !currentRequest_ || !currentRequest_->url) return;
    const std::string uriText = uri;
    const std::string shown = currentRequest_->url->absoluteString();
    if (uriText == shown || withoutFragment(uriText) != withoutFragment(shown)) return;
    RunLoop::main().post([weak = weak_from_this(), uriText, started = loadsStarted_] {
        auto self = weak.lock();
        // A document load that started meanwhile names the address itself when it commits.
        if (!self || self->loadsStarted_ != started || !self->currentRequest_ || !self->currentRequest_->url) return;
        const char* now = webkit_web_view_get_uri(self->view_);
        if (!now || uriText != now) return;
        if (withoutFragment(uriText) != withoutFragment(self->currentRequest_->url->absoluteString())) return;
        self->currentRequest_ = requestFor(now);
    });
}

void WebKitGtkBackend::processTerminated() {
    terminated_ = true;
    processAnswered_ = false;
    later([](WebKitGtkBackend&, WebViewBackendClient& client) { client.webContentProcessDidTerminate(); });
}

bool WebKitGtkBackend::scriptDialog(void* engineDialog) {
    auto* dialog = static_cast<WebKitScriptDialog*>(engineDialog);
    if (kind_ == WebViewKind::Legacy) {
        showPagePanel(dialog);
        return true;
    }
    auto pending = std::make_shared<PendingDialog>(dialog);
    const std::string message = webkit_script_dialog_get_message(dialog);
    const auto type = webkit_script_dialog_get_dialog_type(dialog);
    std::optional<std::string> defaultText;
    if (type == WEBKIT_SCRIPT_DIALOG_PROMPT) {
        const char* text = webkit_script_dialog_prompt_get_default_text(dialog);
        defaultText = text ? text : "";
    }
    later([pending, message, type, defaultText](WebKitGtkBackend& self, WebViewBackendClient& client) {
        const FrameInfo frame = self.mainFrame();
        switch (type) {
        case WEBKIT_SCRIPT_DIALOG_ALERT:
            client.runAlertPanel(message, frame, [pending] { pending->finish(); });
            break;
        case WEBKIT_SCRIPT_DIALOG_PROMPT:
            client.runTextInputPanel(message, defaultText, frame, [pending](std::optional<std::string> text) {
                if (pending->get() && text) webkit_script_dialog_prompt_set_text(pending->get(), text->c_str());
                pending->finish();
            });
            break;
        default:  // confirm; leaving the page is confirmed the same way
            client.runConfirmPanel(message, frame, [pending](bool confirmed) {
                if (pending->get()) webkit_script_dialog_confirm_set_confirmed(pending->get(), confirmed);
                pending->finish();
            });
            break;
        }
    });
    return true;
}

void WebKitGtkBackend::showPagePanel(WebKitScriptDialog* dialog) {
    const auto type = webkit_script_dialog_get_dialog_type(dialog);
    if (type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) {
        webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);  // the older web view lets a page go unasked
        return;
    }
    auto panel = std::make_unique<PagePanel>();
    panel->backend = this;
    panel->dialog = webkit_script_dialog_ref(dialog);
    panel->window = gtk_dialog_new();
    gtk_widget_set_name(panel->window, kPagePanelName);
    gtk_window_set_title(GTK_WINDOW(panel->window), "");
    gtk_window_set_modal(GTK_WINDOW(panel->window), TRUE);
    GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view_));
    if (GTK_IS_WINDOW(top) && !GTK_IS_OFFSCREEN_WINDOW(top))
        gtk_window_set_transient_for(GTK_WINDOW(panel->window), GTK_WINDOW(top));
    GtkWidget* content = gtk_dialog_get_content_area(GTK_DIALOG(panel->window));
    GtkWidget* label = gtk_label_new(webkit_script_dialog_get_message(dialog));  // plain text, never markup
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_container_add(GTK_CONTAINER(content), label);
    if (type == WEBKIT_SCRIPT_DIALOG_PROMPT) {
        panel->entry = gtk_entry_new();
        const char* text = webkit_script_dialog_prompt_get_default_text(dialog);
        gtk_entry_set_text(GTK_ENTRY(panel->entry), text ? text : "");
        gtk_container_add(GTK_CONTAINER(content), panel->entry);
    }
    gtk_dialog_add_button(GTK_DIALOG(panel->window), "OK", kPanelOk);
    if (type != WEBKIT_SCRIPT_DIALOG_ALERT) gtk_dialog_add_button(GTK_DIALOG(panel->window), "Cancel", kPanelCancel);
    g_signal_connect(panel->window, "delete-event", G_CALLBACK(gtk_true), nullptr);  // a button answers it
    g_signal_connect(panel->window, "response", G_CALLBACK(Signals::panelResponse), panel.get());
    gtk_widget_show_all(panel->window);
    panels_.push_back(std::move(panel));
}

void WebKitGtkBackend::answerPagePanel(PagePanel* panel, int response) {
    if (response != kPanelOk && response != kPanelCancel) return;
    const bool ok = response == kPanelOk;
    switch (webkit_script_dialog_get_dialog_type(panel->dialog)) {
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
        webkit_script_dialog_confirm_set_confirmed(panel->dialog, ok);
        break;
    case WEBKIT_SCRIPT_DIALOG_PROMPT:  // a prompt left without text gives null
        if (ok) webkit_script_dialog_prompt_set_text(panel->dialog, gtk_entry_get_text(GTK_ENTRY(panel->entry)));
        break;
    default:
        break;
    }
    closePagePanel(panel);
}

// Lets the page go on (an unanswered panel ends as dismissed) and takes the dialog away.
void WebKitGtkBackend::closePagePanel(PagePanel* panel) {
    auto it = std::find_if(panels_.begin(), panels_.end(), [&](const auto& p) { return p.get() == panel; });
    if (it == panels_.end()) return;
    auto owned = std::move(*it);
    panels_.erase(it);
    webkit_script_dialog_close(owned->dialog);
    webkit_script_dialog_unref(owned->dialog);
    g_signal_handlers_disconnect_by_data(owned->window, owned.get());
    gtk_widget_destroy(owned->window);
}

void WebKitGtkBackend::scriptMessage(const std::string& name, bool topFrame, void* engineResult) {
    auto* result = static_cast<WebKitJavascriptResult*>(engineResult);
    Json body = jsonOfScriptMessage(result);
    FrameInfo frame = mainFrame();
    if (!topFrame) {
        frame = FrameInfo{};
        frame.isMainFrame = false;
    }
    if (betweenTurns()) {
        auto self = shared_from_this();  // the client may let go of this web view meanwhile
        if (auto client = client_) client->didReceiveScriptMessage(name, std::move(body), frame);
        return;
    }
    later([name, body = std::move(body), frame = std::move(frame)](WebKitGtkBackend&, WebViewBackendClient& client) mutable {
        client.didReceiveScriptMessage(name, std::move(body), frame);
    });
}

}  // namespace platform
