#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitUserContentFilter WebKitUserContentFilter;
typedef struct _WebKitWebView WebKitWebView;

namespace platform {

class ProcessPool;

// Process-wide WebKit state shared by the web views of the real backend: the web contexts (one per
// process pool of the newer kind, one for every web view of the older kind) and the engine's own
// user agent. Website data lives in the current app container (Library/WebKit/<folder>,
// Library/Caches/WebKit/<folder>), each folder written by one context only: "LegacyWebView" by the
// older kind's context, "WebView" by the context of the first process pool asked for while no
// living pool's context has it (the app's one shared pool); contexts of other pools, and every
// context without a container, keep nothing on disk. Main thread only; the cached contexts are
// dropped by resetProcessState (web views made before keep theirs).
class WebKitGtkContext {
public:
    // The web context of the newer web views whose configurations name `pool` (a borrowed reference).
    static WebKitWebContext* forProcessPool(const std::shared_ptr<ProcessPool>& pool);
    // The web context of every older web view: it also serves the URL-loading handlers of the process.
    static WebKitWebContext* legacy();
    // The request filter that goes with the older kind's file access: `file:` loads only below the
    // main bundle and the current app container, and none with an encoded "/" (which the engine
    // would read as a real one). Below the container, the engine's module in each web content
    // process cancels a load that leads out of one of the WebFileRoots; when that module cannot be
    // loaded, the filter refuses every load of the container (with a log line). Made once per
    // bundle and container, waiting for the engine (at most kFileFilterLimit); nullptr when it
    // cannot be made: then file pages get no file access. A borrowed reference, dropped by
    // resetProcessState.
    static WebKitUserContentFilter* legacyFileFilter();
    static constexpr auto kFileFilterLimit = std::chrono::seconds(5);

    // Hands the current WebFileRoots to the running web content processes of the older kind
    // (each new one gets them as it starts).
    static void sendFileRoots();

    // The user agent the engine sends when nobody set another one.
    static const std::string& engineUserAgent();

    // Makes the older kind load URLs of `scheme` through the process's URL loading (UrlLoading),
    // as the platform's older web view does for every URL. The engine only lets schemes of its own
    // be served so, by name: built-in ones (http, https, file, data, ...) stay the engine's. The
    // responses pass unchanged (a handler's 404 is a normal 404 response); no handler for a request
    // fails it as an unsupported URL. Forgotten by resetProcessState.
    static void routeSchemeToUrlLoading(const std::string& scheme);
    // Whether the pages of an older web view may load the routed schemes (off unless set): the
    // requests of any other web view get a not-found response with no body. A response carries
    // "Access-Control-Allow-Origin" only for a request from the app's own pages (a file page, or a
    // page of a routed scheme), naming that origin.
    static void setServesUrlLoading(WebKitWebView* view, bool on);

    // Deletes the cookies of the older web views' context (the session ones only, with
    // `sessionOnly`) except those of `sparedDomain`, through the engine's cookie manager; `done`
    // runs on the main run loop once every deletion has finished.
    static void deleteCookies(bool sessionOnly, const std::string& sparedDomain, std::function<void()> done);
};

}  // namespace platform
