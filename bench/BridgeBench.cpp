// Side by side, in one run on the real web engine (newer web view): page -> native -> page round
// trips per second through the whole shell (the bridge script, the command queue and a plugin that
// echoes its argument), against a bare echo on the same engine with no shell (a script message
// answered by evaluating a callback in the page). Needs a display (run it under xvfb-run).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include <webkit2/webkit2.h>

#include "platform/core/Clock.h"
#include "platform/core/Json.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/web-gtk/WebKitGtk.h"
#include "platform/web-gtk/WebKitGtkBackend.h"
#include "platform/web/WebView.h"
#include "shell/BRSViewController.h"
#include "shell/BRSWebViewEngineProtocol.h"
#include "tests/support/AppHarness.h"
#include "tests/support/TestPlugins.h"

namespace {

constexpr int kWarmUp = 300;
constexpr int kOneInFlight = 3000;
constexpr int kBurst = 10000;
constexpr auto kLimit = std::chrono::seconds(120);

// The measuring code both pages share: `exec(callback, args)` sends one echo.
const char* kMeasure = R"(
window.result = null;
window.runOne = function (exec, n) {
  window.result = null;
  var i = 0, t0 = performance.now();
  (function next() {
    if (i === n) { window.result = performance.now() - t0; return; }
    i++;
    exec(next, [i]);
  })();
};
window.runBurst = function (exec, n) {
  window.result = null;
  var got = 0, t0 = performance.now();
  for (var i = 0; i < n; i++) exec(function () { if (++got === n) window.result = performance.now() - t0; }, [i]);
};
)";

const char* kBarePage = R"(
var pending = {}, counter = 0;
window.bareAnswer = function (command) {
  var callback = pending[command[0]];
  delete pending[command[0]];
  callback(command[3][0]);
};
window.send = function (callback, args) {
  var id = 'Echo' + (++counter);
  pending[id] = callback;
  window.webkit.messageHandlers.bare.postMessage([id, 'Echo', 'echo', args]);
};
)";

const char* kShellSend = "window.send = function (callback, args) { brisel.exec(callback, null, 'Echo', 'echo', args); };";

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool waitFor(const std::function<bool()>& done) { return platform::RunLoop::main().runUntil(done, kLimit); }

// Runs `script` in a page through `evaluate` and waits until the page's window.result is a number.
using Evaluate = std::function<void(const std::string& script, std::function<void(const platform::Json&)> done)>;

std::optional<double> measure(const Evaluate& evaluate, const std::string& script) {
    bool started = false;
    evaluate(script + "; 0", [&](const platform::Json&) { started = true; });
    if (!waitFor([&] { return started; })) return std::nullopt;
    std::optional<double> milliseconds;
    const auto deadline = std::chrono::steady_clock::now() + kLimit;
    while (!milliseconds && std::chrono::steady_clock::now() < deadline) {
        platform::RunLoop::main().runFor(std::chrono::milliseconds(5));
        bool answered = false;
        evaluate("window.result", [&](const platform::Json& value) {
            answered = true;
            if (value.is_number()) milliseconds = value.get<double>();
        });
        if (!waitFor([&] { return answered; })) return std::nullopt;
    }
    return milliseconds;
}

struct Rates {
    double oneInFlight = 0;
    double burst = 0;
};

std::optional<Rates> run(const Evaluate& evaluate) {
    if (!measure(evaluate, "runOne(send, " + std::to_string(kWarmUp) + ")")) return std::nullopt;
    std::fprintf(stderr, "warm\n");
    auto one = measure(evaluate, "runOne(send, " + std::to_string(kOneInFlight) + ")");
    std::fprintf(stderr, "one %f\n", one.value_or(-1));
    auto burst = measure(evaluate, "runBurst(send, " + std::to_string(kBurst) + ")");
    std::fprintf(stderr, "burst %f\n", burst.value_or(-1));
    if (!one || !burst) return std::nullopt;
    return Rates{kOneInFlight / (*one / 1000.0), kBurst / (*burst / 1000.0)};
}

// ---- The bare engine

struct Bare {
    WebKitWebView* view = nullptr;
    bool loaded = false;
};

void bareMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    auto* bare = static_cast<Bare*>(data);
    static int n = 0; if (++n > 1000 && n < 1030) fprintf(stderr, "%.3f bare msg\n", std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count());
    char* json = jsc_value_to_json(webkit_javascript_result_get_js_value(result), 0);
    const std::string script = std::string("bareAnswer(") + (json ? json : "null") + ")";
    g_free(json);
    webkit_web_view_evaluate_javascript(bare->view, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
}

std::optional<Rates> runBare() {
    Bare bare;
    WebKitUserContentManager* manager = webkit_user_content_manager_new();
    g_signal_connect(manager, "script-message-received::bare", G_CALLBACK(bareMessage), &bare);
    webkit_user_content_manager_register_script_message_handler(manager, "bare");
    WebKitWebContext* context = webkit_web_context_new_ephemeral();
    bare.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                             manager, nullptr));
    g_object_ref_sink(bare.view);
    GtkWidget* window = gtk_offscreen_window_new();
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(bare.view));
    gtk_widget_show_all(window);
    g_signal_connect(bare.view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                         if (event == WEBKIT_LOAD_FINISHED) static_cast<Bare*>(data)->loaded = true;
                     }),
                     &bare);
    const std::string page = std::string("<!DOCTYPE html><meta charset='utf-8'><script>") + kMeasure + kBarePage +
                             "</script>";
    webkit_web_view_load_html(bare.view, page.c_str(), "https://bare.example/");
    std::optional<Rates> rates;
    if (waitFor([&] { return bare.loaded; })) {
        rates = run([&](const std::string& script, std::function<void(const platform::Json&)> done) {
            auto* callback = new std::function<void(const platform::Json&)>(std::move(done));
            webkit_web_view_evaluate_javascript(
                bare.view, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
                [](GObject* source, GAsyncResult* result, gpointer data) {
                    std::unique_ptr<std::function<void(const platform::Json&)>> done(
                        static_cast<std::function<void(const platform::Json&)>*>(data));
                    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
                    platform::Json json;
                    if (value && jsc_value_is_number(value)) json = jsc_value_to_double(value);
                    if (value) g_object_unref(value);
                    (*done)(json);
                },
                callback);
        });
    }
    g_signal_handlers_disconnect_by_data(manager, &bare);
    g_signal_handlers_disconnect_by_data(bare.view, &bare);
    gtk_container_remove(GTK_CONTAINER(window), GTK_WIDGET(bare.view));
    gtk_widget_destroy(window);
    g_object_unref(bare.view);
    g_object_unref(manager);
    g_object_unref(context);
    return rates;
}

// ---- The whole shell

std::optional<Rates> runShell() {
    AppHarness app;
    app.preference("BriselWebViewEngine", "BRSWKWebViewEngine")
        .feature("Echo", EchoPlugin::kClassName)
        .www("index.html", std::string("<!DOCTYPE html><meta charset='utf-8'><script src='brisel.js'></script><script>") +
                               kMeasure + kShellSend + "</script>")
        .www("brisel.js", readFile(std::string(BRS_SOURCE_DIR) + "/app/www/brisel.js"))
        .beforeLaunch([] {
            registerTestPlugins();
            platform::setClock(nullptr);
            platform::installWebKitGtkBackend();
        });
    app.launch();
    auto engine = app.viewController()->webViewEngine();
    // Shown the same way as the bare one.
    auto view = std::dynamic_pointer_cast<platform::WebView>(engine->engineWebView());
    auto backend = view ? std::dynamic_pointer_cast<platform::WebKitGtkBackend>(view->backend()) : nullptr;
    if (!backend) return std::nullopt;
    GtkWidget* window = gtk_offscreen_window_new();
    gtk_container_add(GTK_CONTAINER(window), backend->widget());
    gtk_widget_show_all(window);
    const Evaluate evaluate = [&](const std::string& script, std::function<void(const platform::Json&)> done) {
        engine->evaluateJavaScript(script, [done = std::move(done)](const platform::Json& value,
                                                                    const std::optional<platform::Error>&) {
            done(value);
        });
    };
    // Ready once the bridge script runs in the loaded page.
    bool ready = false;
    waitFor([&] {
        bool answered = false;
        evaluate("typeof window.brisel === 'object' && typeof window.send === 'function'", [&](const platform::Json& v) {
            answered = true;
            ready = v == true;
        });
        platform::RunLoop::main().runUntil([&] { return answered; }, std::chrono::seconds(5));
        return ready;
    });
    std::optional<Rates> rates;
    if (ready) rates = run(evaluate);
    gtk_container_remove(GTK_CONTAINER(window), backend->widget());
    gtk_widget_destroy(window);
    return rates;
}

void setDefault(const char* name, const std::string& value) {
    if (!std::getenv(name)) setenv(name, value.c_str(), 0);
}

}  // namespace

int main() {
    // The engine keeps its files in a folder of this run, never in the home folder.
    const std::string runtime = makeTemporaryFolder();
    setDefault("XDG_CACHE_HOME", runtime + "/cache");
    setDefault("XDG_CONFIG_HOME", runtime + "/config");
    setDefault("XDG_DATA_HOME", runtime + "/data");
    setDefault("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    if (!platform::openGtkDisplay()) {
        std::fprintf(stderr, "bench_bridge: no display (run it under xvfb-run -a)\n");
        removeFolder(runtime);
        return 1;
    }
    std::optional<Rates> shell;
    {
        platform::LogCapture quiet;  // the shell's start-up lines
        shell = runShell();
    }
    const auto bare = runBare();
    removeFolder(runtime);
    if (!shell || !bare) {
        std::fprintf(stderr, "bench_bridge: a page did not answer in time\n");
        return 1;
    }
    std::printf("Round trips per second, page -> native -> page, newer web view (WebKitGTK %u.%u.%u)\n",
                webkit_get_major_version(), webkit_get_minor_version(), webkit_get_micro_version());
    std::printf("%-28s %14s %14s %8s\n", "", "whole shell", "bare engine", "ratio");
    std::printf("%-28s %14.0f %14.0f %7.0f%%\n", "one in flight", shell->oneInFlight, bare->oneInFlight,
                100.0 * shell->oneInFlight / bare->oneInFlight);
    std::printf("%-28s %14.0f %14.0f %7.0f%%\n", "burst of 10,000", shell->burst, bare->burst,
                100.0 * shell->burst / bare->burst);
    return 0;
}
