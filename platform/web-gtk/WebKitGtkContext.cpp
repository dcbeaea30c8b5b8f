#include "platform/web-gtk/WebKitGtkContext.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include <gmodule.h>
#include <webkit2/webkit2.h>

#include "platform/core/AppContainer.h"
#include "platform/core/Bundle.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/core/Process.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Url.h"
#include "platform/core/UrlLoading.h"
#include "platform/web-gtk/FileLinkGuard.h"
#include "platform/web-gtk/GlibRunLoopPump.h"
#include "platform/web/ProcessPool.h"
#include "platform/web/WebFileRoots.h"

namespace platform {
namespace {

// A strong reference to a GObject.
struct ContextRef {
    WebKitWebContext* context = nullptr;
    ContextRef() = default;
    explicit ContextRef(WebKitWebContext* adopted) : context(adopted) {}
    ContextRef(ContextRef&& other) noexcept : context(other.context) { other.context = nullptr; }
    ContextRef& operator=(ContextRef&& other) noexcept {
        std::swap(context, other.context);
        return *this;
    }
    ~ContextRef() {
        if (context) g_object_unref(context);
    }
};

struct PoolContext {
    std::weak_ptr<ProcessPool> pool;
    ContextRef context;
    bool ownsDataFolder = false;
};

// A compiled request filter and the folders it was made for.
struct FileFilter {
    std::string bundle;
    std::string container;
    WebKitUserContentFilter* filter = nullptr;
    FileFilter() = default;
    FileFilter(FileFilter&& other) noexcept { *this = std::move(other); }
    FileFilter& operator=(FileFilter&& other) noexcept {
        std::swap(bundle, other.bundle);
        std::swap(container, other.container);
        std::swap(filter, other.filter);
        return *this;
    }
    ~FileFilter() {
        if (filter) webkit_user_content_filter_unref(filter);
    }
};

struct Contexts {
    std::map<const ProcessPool*, PoolContext> pools;
    ContextRef legacy;
    std::set<std::string> routedSchemes;    // asked for
    std::set<std::string> legacySchemes;    // registered with the current legacy context
    FileFilter fileFilter;
};

Contexts& contexts() {
    static Contexts* state = [] {
        registerProcessReset([] {
            contexts().pools.clear();
            contexts().legacy = ContextRef();
            contexts().routedSchemes.clear();
            contexts().legacySchemes.clear();
            contexts().fileFilter = FileFilter();
        });
        return new Contexts();
    }();
    return *state;
}

// Collects what a URL-loading handler delivers (on any thread) and answers the engine's request
// on the main thread.
class SchemeLoad final : public UrlProtocolClient, public std::enable_shared_from_this<SchemeLoad> {
public:
    // `allowedOrigin`: the origin named in "Access-Control-Allow-Origin", if any.
    SchemeLoad(WebKitURISchemeRequest* request, std::optional<std::string> allowedOrigin)
        : request_(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request))), allowedOrigin_(std::move(allowedOrigin)) {}
    ~SchemeLoad() override { g_object_unref(request_); }

    void didReceiveResponse(UrlProtocol&, const HttpUrlResponse& response, UrlCacheStoragePolicy) override {
        std::lock_guard lock(mutex_);
        response_ = response;
    }
    void didLoadData(UrlProtocol&, Bytes data) override {
        std::lock_guard lock(mutex_);
        if (data_.empty())
            data_ = std::move(data);
        else
            data_.insert(data_.end(), data.begin(), data.end());
    }
    void didFinishLoading(UrlProtocol&) override { answerOnMainThread(std::nullopt); }
    void didFailWithError(UrlProtocol&, const Error& error) override { answerOnMainThread(error); }

    // Answers the request at once with a failure.
    void fail(const std::string& message) {
        GError* error = g_error_new_literal(WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL, message.c_str());
        webkit_uri_scheme_request_finish_error(request_, error);
        g_error_free(error);
    }

private:
    // A GLib idle source, not a run-loop task: it touches only the engine's request, and so may run
    // while an older web view waits for a synchronous evaluation.
    void answerOnMainThread(std::optional<Error> error) {
        {
            std::lock_guard lock(mutex_);
            error_ = std::move(error);
        }
        auto* self = new std::shared_ptr<SchemeLoad>(shared_from_this());
        g_main_context_invoke_full(
            g_main_context_default(), G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
                (*static_cast<std::shared_ptr<SchemeLoad>*>(data))->answer();
                return G_SOURCE_REMOVE;
            },
            self, [](gpointer data) { delete static_cast<std::shared_ptr<SchemeLoad>*>(data); });
    }

    void answer() {
        std::lock_guard lock(mutex_);
        if (error_ || !response_) {
            fail(error_ ? error_->description : "The handler sent no response");
            return;
        }
        auto* bytes = new Bytes(std::move(data_));
        GBytes* body = g_bytes_new_with_free_func(bytes->data(), bytes->size(),
                                                  [](gpointer data) { delete static_cast<Bytes*>(data); }, bytes);
        GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
        WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
        webkit_uri_scheme_response_set_status(response, static_cast<guint>(response_->statusCode()), nullptr);
        // The page sees the headers as sent: a response with no type reaches it with none.
        SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
        for (const auto& [name, value] : response_->allHeaderFields())
            if (g_ascii_strcasecmp(name.c_str(), kAllowOrigin) != 0)
                soup_message_headers_append(headers, name.c_str(), value.c_str());
        if (const auto mime = response_->mimeType()) {
            webkit_uri_scheme_response_set_content_type(response, mime->c_str());
            if (!soup_message_headers_get_one(headers, "Content-Type"))
                soup_message_headers_append(headers, "Content-Type", mime->c_str());
        }
        // Script of the app's own pages may read what is served; script of any other origin may not.
        if (allowedOrigin_) soup_message_headers_append(headers, kAllowOrigin, allowedOrigin_->c_str());
        webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
        webkit_uri_scheme_request_finish_with_response(request_, response);
        g_object_unref(response);
        g_object_unref(stream);
        g_bytes_unref(body);
    }

    static constexpr const char* kAllowOrigin = "Access-Control-Allow-Origin";

    WebKitURISchemeRequest* request_;
    std::optional<std::string> allowedOrigin_;
    std::mutex mutex_;
    std::optional<HttpUrlResponse> response_;
    Bytes data_;
    std::optional<Error> error_;
};

// The data key under which a web view says that its pages may load the routed schemes.
constexpr const char* kServesKey = "brs-serves-url-loading";

bool startsWith(const char* text, std::string_view prefix) {
    return text && std::string_view(text).substr(0, prefix.size()) == prefix;
}

// The origin of a request from one of the app's own pages: a page of a routed scheme, or a file
// page. A file page's origin is "file://" when it has file access, else "null", as is any opaque
// origin (a data: frame, a sandboxed one): only the referring document, which a page cannot
// forge, tells them apart. Any other origin gets none.
std::optional<std::string> appOrigin(WebKitURISchemeRequest* request) {
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    const char* origin = headers ? soup_message_headers_get_one(headers, "Origin") : nullptr;
    if (!origin) return std::nullopt;
    const auto& routed = contexts().routedSchemes;
    if (std::any_of(routed.begin(), routed.end(), [&](const std::string& s) { return startsWith(origin, s + "://"); }))
        return std::string(origin);
    const char* referrer = soup_message_headers_get_one(headers, "Referer");
    if (std::string_view(origin) == "file://") return std::string(origin);
    if (std::string_view(origin) == "null" && startsWith(referrer, "file:")) return std::string(origin);
    return std::nullopt;
}

// A not-found response with no body.
void answerNotFound(WebKitURISchemeRequest* request) {
    GInputStream* stream = g_memory_input_stream_new();
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, 0);
    webkit_uri_scheme_response_set_status(response, 404, nullptr);
    webkit_uri_scheme_response_set_content_type(response, "text/plain");
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
}

void serveThroughUrlLoading(WebKitURISchemeRequest* engineRequest, gpointer) {
    WebKitWebView* view = webkit_uri_scheme_request_get_web_view(engineRequest);
    if (!view || !g_object_get_data(G_OBJECT(view), kServesKey)) {
        answerNotFound(engineRequest);
        return;
    }
    auto load = std::make_shared<SchemeLoad>(engineRequest, appOrigin(engineRequest));
    const char* uri = webkit_uri_scheme_request_get_uri(engineRequest);
    UrlRequest request(uri ? Url::parse(uri) : std::nullopt);
    if (const char* method = webkit_uri_scheme_request_get_http_method(engineRequest)) request.httpMethod = method;
    if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(engineRequest)) {
        SoupMessageHeadersIter iter;
        soup_message_headers_iter_init(&iter, headers);
        const char* name = nullptr;
        const char* value = nullptr;
        while (soup_message_headers_iter_next(&iter, &name, &value)) request.setValueForHttpHeaderField(value, name);
    }
    if (!request.url || !UrlLoading::startLoad(request, load))
        load->fail(format("unsupported URL: %@", uri ? uri : ""));
}

void registerRoutedSchemes(WebKitWebContext* context) {
    auto& state = contexts();
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    for (const auto& scheme : state.routedSchemes) {
        if (!state.legacySchemes.insert(scheme).second) continue;
        webkit_web_context_register_uri_scheme(context, scheme.c_str(), serveThroughUrlLoading, nullptr, nullptr);
        webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
    }
}

// A new web context keeping its website data under `name` in the app container. The older web
// view keeps its local storage where the platform's does, in Library/Caches (a file
// "file__0.localstorage" for file pages, an SQLite database with its log companions).
WebKitWebContext* makeContext(const std::string& name, bool legacy) {
    auto container = AppContainer::current();
    if (!container) return webkit_web_context_new_ephemeral();
    const std::string data = container->libraryPath() + "/WebKit/" + name;
    const std::string cache = container->cachesPath() + "/WebKit/" + name;
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), "local-storage-directory",
        legacy ? container->cachesPath().c_str() : nullptr, nullptr);
    G_GNUC_END_IGNORE_DEPRECATIONS
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
    g_object_unref(manager);
    return context;
}

// `path` as an absolute folder address ending in "/", in the form the engine gives file URLs.
std::string folderUrl(const std::string& path) {
    std::string folder = std::filesystem::absolute(path).lexically_normal().string();
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (folder != "/") folder.push_back('/');
    return Url::fileUrl(folder).absoluteString();
}

// A content-rule pattern matching the start of `url` exactly: pattern characters are escaped and
// the hex digits of escapes match in either case.
std::string prefixPattern(const std::string& url) {
    std::string pattern = "^";
    int hexLeft = 0;
    for (const char c : url) {
        const auto u = static_cast<unsigned char>(c);
        if (hexLeft > 0 && std::isalpha(u)) {
            pattern += {'[', static_cast<char>(std::tolower(u)), static_cast<char>(std::toupper(u)), ']'};
        } else if (std::isalnum(u) || c == '/' || c == '%' || c == ':' || c == '-' || c == '_' || c == '~') {
            pattern.push_back(c);
        } else {
            pattern += {'\\', c};
        }
        hexLeft = c == '%' ? 2 : std::max(hexLeft - 1, 0);
    }
    return pattern;
}

struct FilterCompilation {
    bool done = false;
    WebKitUserContentFilter* filter = nullptr;
    ~FilterCompilation() {
        if (filter) webkit_user_content_filter_unref(filter);
    }
};

// The engine's content rules for the older kind's file access: every `file:` load is refused,
// except those below the bundle or (with `withContainer`) the container; then any with an encoded
// "/" again.
std::string fileFilterRules(const std::string& bundlePath, const std::string& containerPath, bool withContainer) {
    auto allow = [](const std::string& path) {
        return Json{{"trigger", {{"url-filter", prefixPattern(folderUrl(path))}, {"url-filter-is-case-sensitive", true}}},
                    {"action", {{"type", "ignore-previous-rules"}}}};
    };
    Json rules = Json::array({{{"trigger", {{"url-filter", "^file:"}}}, {"action", {{"type", "block"}}}}, allow(bundlePath)});
    if (withContainer) rules.push_back(allow(containerPath));
    rules.push_back({{"trigger", {{"url-filter", "^file:.*%2[fF]"}}}, {"action", {{"type", "block"}}}});
    return rules.dump();
}

// Whether the file link guard (FileLinkGuard.h) can be loaded: it is there, in the build tree, a
// loadable library with the engine's entry point. Checked once per process; without it the
// container's files are not served at all (see legacyFileFilter), and the log says why.
bool fileLinkGuardLoads() {
    static const bool loads = [] {
        gchar* path = g_module_build_path(BRS_WEB_EXTENSIONS_DIR, fileLinkGuard::kModuleName);
        GModule* module = g_module_open(path, static_cast<GModuleFlags>(G_MODULE_BIND_LAZY | G_MODULE_BIND_LOCAL));
        gpointer entry = nullptr;
        const bool found = module && g_module_symbol(module, "webkit_web_extension_initialize_with_user_data", &entry);
        if (!found)
            log(format("WebView: the file link guard cannot be loaded (%@): file pages of the older web view read no "
                       "file of the app's container",
                       module || !g_module_error() ? format("%@: no entry point", path) : g_module_error()));
        if (module) g_module_close(module);
        g_free(path);
        return found;
    }();
    return loads;
}

// The file roots as the guard reads them.
GVariant* fileRootsData() {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE(fileLinkGuard::kRootsType));
    for (const auto& root : WebFileRoots::roots())
        g_variant_builder_add(&builder, "(^ay^ay)", root.path.c_str(), root.resolved.c_str());
    return g_variant_builder_end(&builder);
}

// Hands the guard the file roots as they are when a web content process starts.
void handOverFileRoots(WebKitWebContext* context, gpointer) {
    webkit_web_context_set_web_extensions_initialization_user_data(context, fileRootsData());
}

}  // namespace

WebKitUserContentFilter* WebKitGtkContext::legacyFileFilter() {
    auto container = AppContainer::current();
    auto bundle = Bundle::main();
    if (!container || !bundle) return nullptr;
    auto& cached = contexts().fileFilter;
    if (cached.filter && cached.bundle == bundle->path() && cached.container == container->root()) return cached.filter;

    const std::string rules = fileFilterRules(bundle->path(), container->root(), fileLinkGuardLoads());
    const std::string storePath = container->cachesPath() + "/WebKit/LegacyWebView/ContentRules";
    WebKitUserContentFilterStore* store = webkit_user_content_filter_store_new(storePath.c_str());
    GBytes* source = g_bytes_new(rules.data(), rules.size());
    // Shared with the engine's reply, which may come after the wait gave up.
    auto* compilation = new std::shared_ptr<FilterCompilation>(std::make_shared<FilterCompilation>());
    auto state = *compilation;
    webkit_user_content_filter_store_save(
        store, "bundle-files", source, nullptr,
        [](GObject* object, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::shared_ptr<FilterCompilation>> owned(static_cast<std::shared_ptr<FilterCompilation>*>(data));
            GError* error = nullptr;
            auto& compiled = **owned;
            compiled.filter =
                webkit_user_content_filter_store_save_finish(WEBKIT_USER_CONTENT_FILTER_STORE(object), result, &error);
            compiled.done = true;
            if (error) {
                log(format("WebView: the file request filter was refused: %@", error->message));
                g_error_free(error);
            }
        },
        compilation);
    g_bytes_unref(source);
    g_object_unref(store);
    if (!waitInGlib([&] { return state->done; }, kFileFilterLimit))
        log("WebView: the file request filter was not ready in time");
    if (!state->filter) return nullptr;
    cached = FileFilter();
    cached.bundle = bundle->path();
    cached.container = container->root();
    cached.filter = std::exchange(state->filter, nullptr);
    return cached.filter;
}

WebKitWebContext* WebKitGtkContext::forProcessPool(const std::shared_ptr<ProcessPool>& pool) {
    auto& pools = contexts().pools;
    std::erase_if(pools, [](const auto& entry) { return entry.second.pool.expired(); });
    if (!pool) return nullptr;
    auto it = pools.find(pool.get());
    if (it == pools.end()) {
        // Each context has a network process of its own, and two of them on one folder spoil each
        // other's databases: the folder goes to one pool's context at a time, and the others keep
        // their website data in memory.
        const bool folderTaken =
            std::any_of(pools.begin(), pools.end(), [](const auto& entry) { return entry.second.ownsDataFolder; });
        WebKitWebContext* context = folderTaken ? webkit_web_context_new_ephemeral() : makeContext("WebView", false);
        it = pools.emplace(pool.get(), PoolContext{pool, ContextRef(context), !folderTaken}).first;
    }
    return it->second.context.context;
}

WebKitWebContext* WebKitGtkContext::legacy() {
    auto& legacy = contexts().legacy;
    if (!legacy.context) {
        legacy = ContextRef(makeContext("LegacyWebView", true));
        webkit_web_context_set_web_extensions_directory(legacy.context, BRS_WEB_EXTENSIONS_DIR);
        g_signal_connect(legacy.context, "initialize-web-extensions", G_CALLBACK(handOverFileRoots), nullptr);
        contexts().legacySchemes.clear();
        registerRoutedSchemes(legacy.context);
    }
    return legacy.context;
}

void WebKitGtkContext::sendFileRoots() {
    if (WebKitWebContext* context = contexts().legacy.context)
        webkit_web_context_send_message_to_all_extensions(
            context, webkit_user_message_new(fileLinkGuard::kRootsMessage, fileRootsData()));
}

void WebKitGtkContext::routeSchemeToUrlLoading(const std::string& scheme) {
    auto& state = contexts();
    state.routedSchemes.insert(scheme);
    if (state.legacy.context) registerRoutedSchemes(state.legacy.context);
}

void WebKitGtkContext::setServesUrlLoading(WebKitWebView* view, bool on) {
    if (view) g_object_set_data(G_OBJECT(view), kServesKey, on ? GINT_TO_POINTER(1) : nullptr);
}

namespace {

// One deletion of cookies: the cookies asked for are deleted one by one; `done` runs after the last.
struct CookieDeletion {
    WebKitCookieManager* manager = nullptr;
    bool sessionOnly = false;
    std::string sparedDomain;
    std::function<void()> done;
    int waiting = 0;

    void finishOne() {
        if (--waiting > 0) return;
        auto finished = std::move(done);
        g_object_unref(manager);
        delete this;
        if (finished) dispatchMainAsync(std::move(finished));
    }

    static void deleted(GObject* source, GAsyncResult* result, gpointer data) {
        webkit_cookie_manager_delete_cookie_finish(WEBKIT_COOKIE_MANAGER(source), result, nullptr);
        static_cast<CookieDeletion*>(data)->finishOne();
    }

    static void listed(GObject* source, GAsyncResult* result, gpointer data) {
        auto* self = static_cast<CookieDeletion*>(data);
        GList* cookies = webkit_cookie_manager_get_all_cookies_finish(WEBKIT_COOKIE_MANAGER(source), result, nullptr);
        self->waiting = 1;  // held until every deletion has started
        for (GList* item = cookies; item; item = item->next) {
            auto* cookie = static_cast<SoupCookie*>(item->data);
            const char* domain = soup_cookie_get_domain(cookie);
            const bool session = soup_cookie_get_expires(cookie) == nullptr;
            if ((self->sessionOnly && !session) || (domain && self->sparedDomain == domain)) continue;
            ++self->waiting;
            webkit_cookie_manager_delete_cookie(self->manager, cookie, nullptr, deleted, self);
        }
        g_list_free_full(cookies, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
        self->finishOne();
    }
};

}  // namespace

void WebKitGtkContext::deleteCookies(bool sessionOnly, const std::string& sparedDomain, std::function<void()> done) {
    WebKitWebsiteDataManager* data = webkit_web_context_get_website_data_manager(legacy());
    auto* deletion = new CookieDeletion{WEBKIT_COOKIE_MANAGER(g_object_ref(webkit_website_data_manager_get_cookie_manager(data))),
                                        sessionOnly, sparedDomain, std::move(done), 0};
    webkit_cookie_manager_get_all_cookies(deletion->manager, nullptr, CookieDeletion::listed, deletion);
}

const std::string& WebKitGtkContext::engineUserAgent() {
    static const std::string text = [] {
        WebKitSettings* settings = webkit_settings_new();
        std::string agent = webkit_settings_get_user_agent(settings);
        g_object_unref(settings);
        return agent;
    }();
    return text;
}

}  // namespace platform
