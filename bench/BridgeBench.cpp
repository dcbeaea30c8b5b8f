// Side by side, in one run on the real web engine, for each web view kind: page -> native -> page
// round trips per second through the whole shell (the bridge script, the command queue and a
// plugin that echoes its argument), against a bare echo on the same engine with no shell, over the
// same transport as the shell's bridge of that kind:
// - newer kind: a script message, answered by evaluating the callback in the page;
// - older kind: the page queues its commands and navigates a hidden frame to "vek://ready"; the
//   native side refuses the navigation, fetches the queue with a synchronous evaluation and answers
//   each command with a synchronous evaluation, which returns the commands sent meanwhile.
// The shell and the bare page of a kind live side by side and are measured in turns, round after
// round, so both see the same machine load; printed are the median rates and the median of each
// round's ratio. Needs a display (xvfb-run -a). `bench_bridge newer` or `older` runs one kind.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <webkit2/webkit2.h>

#include "platform/core/Clock.h"
#include "platform/core/Json.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/web-gtk/WebKitGtk.h"
#include "shell/BRSViewController.h"
#include "shell/BRSWebViewEngineProtocol.h"
#include "tests/support/AppHarness.h"
#include "tests/support/TestPlugins.h"

namespace {

constexpr int kRounds = 9;
constexpr int kWarmUp = 500;
constexpr int kOneInFlight = 1000;
constexpr int kBurst = 10000;
constexpr auto kLimit = std::chrono::seconds(60);

// The measuring code both pages share: `send(callback, args)` sends one echo.
const char* kMeasure = R"(
window.result = null;
window.runOne = function (n) {
  window.result = null;
  var i = 0, t0 = performance.now();
  (function next() {
    if (i === n) { window.result = performance.now() - t0; return; }
    i++;
    send(next, [i]);
  })();
};
window.runBurst = function (n) {
  window.result = null;
  var got = 0, t0 = performance.now();
  for (var i = 0; i < n; i++) send(function () { if (++got === n) window.result = performance.now() - t0; }, [i]);
};
)";

const char* kBareSend = R"(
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

// The older kind's transport: a queue, one hidden-frame navigation per burst, and answers that
// return what the page sent meanwhile.
const char* kBareLegacySend = R"(
var pending = {}, counter = 0, queue = [], triggered = false, answering = 0, frame = null;
function take() { if (!queue.length) return ''; var text = JSON.stringify(queue); queue = []; return text; }
window.bareFetch = function () { triggered = false; return take(); };
window.bareAnswer = function (id, value) {
  var callback = pending[id];
  delete pending[id];
  answering++;
  try { callback(value); } finally { answering--; }
  return take();
};
window.send = function (callback, args) {
  var id = 'Echo' + (++counter);
  pending[id] = callback;
  queue.push([id, 'Echo', 'echo', args]);
  if (answering || triggered) return;
  triggered = true;
  if (!frame) {
    frame = document.createElement('iframe');
    frame.style.display = 'none';
    document.documentElement.appendChild(frame);
  }
  frame.src = 'vek://ready';
};
)";

const char* kShellSend = "window.send = function (callback, args) { brisel.exec(callback, null, 'Echo', 'echo', args); };";

bool waitFor(const std::function<bool()>& done) { return platform::RunLoop::main().runUntil(done, kLimit); }

// A page to measure in: evaluates script and hands the result (null unless a number or boolean).
class Side {
public:
    virtual ~Side() = default;
    virtual void evaluate(const std::string& script, std::function<void(const platform::Json&)> done) = 0;

    std::optional<platform::Json> evaluateAndWait(const std::string& script) {
        std::optional<platform::Json> result;
        evaluate(script, [&](const platform::Json& value) { result = value; });
        if (!waitFor([&] { return result.has_value(); })) return std::nullopt;
        return result;
    }

    // Runs the page's measurement and gives its time in milliseconds.
    std::optional<double> measure(const std::string& run) {
        if (!evaluateAndWait(run + "; 0")) return std::nullopt;
        const auto deadline = std::chrono::steady_clock::now() + kLimit;
        while (std::chrono::steady_clock::now() < deadline) {
            platform::RunLoop::main().runFor(std::chrono::milliseconds(20));
            auto value = evaluateAndWait("window.result === null ? -1 : window.result");
            if (!value) return std::nullopt;
            if (auto ms = number(*value); ms && *ms >= 0) return ms;
        }
        return std::nullopt;
    }

    bool waitUntilReady() {
        return waitFor([&] {
            auto ready = evaluateAndWait("typeof window.send === 'function' && typeof window.runOne === 'function'");
            return ready && (*ready == true || *ready == "true");
        });
    }

private:
    // The older kind gives every result as text.
    static std::optional<double> number(const platform::Json& value) {
        if (value.is_number()) return value.get<double>();
        if (value.is_string()) {
            const auto& text = value.get_ref<const std::string&>();
            char* end = nullptr;
            const double parsed = std::strtod(text.c_str(), &end);
            if (!text.empty() && end && *end == '\0') return parsed;
        }
        return std::nullopt;
    }
};

// ---- The bare engine

class BareEngine : public Side {
public:
    explicit BareEngine(bool legacy) {
        manager_ = webkit_user_content_manager_new();
        if (!legacy) {
            g_signal_connect(manager_, "script-message-received::bare", G_CALLBACK(&BareEngine::message), this);
            webkit_user_content_manager_register_script_message_handler(manager_, "bare");
        }
        context_ = webkit_web_context_new_ephemeral();
        view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager",
                                             manager_, nullptr));
        g_object_ref_sink(view_);
        if (legacy) g_signal_connect(view_, "decide-policy", G_CALLBACK(&BareEngine::decidePolicy), this);
        // On screen (offscreen) like the shell's web view, so neither page counts as hidden.
        window_ = gtk_offscreen_window_new();
        gtk_widget_set_size_request(GTK_WIDGET(view_), 375, 667);
        gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
        gtk_widget_show_all(window_);
        const std::string page = std::string("<!DOCTYPE html><meta charset='utf-8'><script>") + kMeasure +
                                 (legacy ? kBareLegacySend : kBareSend) + "</script>";
        webkit_web_view_load_html(view_, page.c_str(), "https://bare.example/");
    }
    ~BareEngine() override {
        g_signal_handlers_disconnect_by_data(manager_, this);
        g_signal_handlers_disconnect_by_data(view_, this);
        gtk_container_remove(GTK_CONTAINER(window_), GTK_WIDGET(view_));
        gtk_widget_destroy(window_);
        gtk_widget_destroy(GTK_WIDGET(view_));
        g_object_unref(view_);
        g_object_unref(manager_);
        g_object_unref(context_);
    }

    void evaluate(const std::string& script, std::function<void(const platform::Json&)> done) override {
        auto* callback = new std::function<void(const platform::Json&)>(std::move(done));
        webkit_web_view_evaluate_javascript(view_, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                            nullptr, &BareEngine::evaluated, callback);
    }

private:
    // Runs the main context until the page has run the script; gives its text result ("" for none).
    std::string evaluateNow(const std::string& script) {
        struct Wait {
            bool done = false;
            std::string text;
        } wait;
        webkit_web_view_evaluate_javascript(
            view_, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                auto* wait = static_cast<Wait*>(data);
                JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
                if (value && jsc_value_is_string(value)) {
                    char* text = jsc_value_to_string(value);
                    wait->text = text ? text : "";
                    g_free(text);
                }
                if (value) g_object_unref(value);
                wait->done = true;
            },
            &wait);
        while (!wait.done) g_main_context_iteration(nullptr, TRUE);
        return std::move(wait.text);
    }

    // Older kind: a "vek" navigation fetches the queue; each command is answered at once, and what
    // an answer returns joins the commands to answer.
    static gboolean decidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer data) {
        if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        if (!uri || std::string_view(uri).substr(0, 4) != "vek:") return FALSE;
        webkit_policy_decision_ignore(decision);
        auto* self = static_cast<BareEngine*>(data);
        std::deque<platform::Json> commands;
        auto take = [&](const std::string& text) {
            if (text.empty()) return;
            if (auto batch = platform::parseJson(text); batch && batch->is_array())
                for (auto& command : *batch) commands.push_back(std::move(command));
        };
        take(self->evaluateNow("bareFetch()"));
        while (!commands.empty()) {
            const platform::Json command = std::move(commands.front());
            commands.pop_front();
            take(self->evaluateNow("bareAnswer(" + command[0].dump() + "," + command[3][0].dump() + ")"));
        }
        return TRUE;
    }

    static void message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
        auto* self = static_cast<BareEngine*>(data);
        char* json = jsc_value_to_json(webkit_javascript_result_get_js_value(result), 0);
        const std::string script = std::string("bareAnswer(") + (json ? json : "null") + ")";
        g_free(json);
        webkit_web_view_evaluate_javascript(self->view_, script.data(), static_cast<gssize>(script.size()), nullptr,
                                            nullptr, nullptr, nullptr, nullptr);
    }

    static void evaluated(GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::function<void(const platform::Json&)>> done(
            static_cast<std::function<void(const platform::Json&)>*>(data));
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
        platform::Json json;
        if (value && jsc_value_is_number(value)) json = jsc_value_to_double(value);
        if (value && jsc_value_is_boolean(value)) json = static_cast<bool>(jsc_value_to_boolean(value));
        if (value) g_object_unref(value);
        (*done)(json);
    }

    WebKitUserContentManager* manager_ = nullptr;
    WebKitWebContext* context_ = nullptr;
    WebKitWebView* view_ = nullptr;
    GtkWidget* window_ = nullptr;
};

// ---- The whole shell

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class ShellApp : public Side {
public:
    explicit ShellApp(bool legacy) {
        if (!legacy) app_.preference("BriselWebViewEngine", "BRSWKWebViewEngine");
        app_.feature("Echo", EchoPlugin::kClassName)
            .www("index.html", std::string("<!DOCTYPE html><meta charset='utf-8'><script src='brisel.js'></script>"
                                           "<script>") + kMeasure + kShellSend + "</script>")
            .www("brisel.js", readFile(std::string(BRS_SOURCE_DIR) + "/app/www/brisel.js"))
            .beforeLaunch([] {
                registerTestPlugins();
                platform::setClock(nullptr);  // the engine runs in real time
                platform::installWebKitGtkBackend();
            });
        app_.launch();
        engine_ = app_.viewController()->webViewEngine();
    }

    void evaluate(const std::string& script, std::function<void(const platform::Json&)> done) override {
        engine_->evaluateJavaScript(script, [done = std::move(done)](const platform::Json& value,
                                                                     const std::optional<platform::Error>&) {
            done(value.is_number() || value.is_boolean() || value.is_string() ? value : platform::Json());
        });
    }

private:
    AppHarness app_;
    std::shared_ptr<BRSWebViewEngineProtocol> engine_;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void setDefault(const char* name, const std::string& value) {
    if (!std::getenv(name)) setenv(name, value.c_str(), 0);
}

struct Figures {
    std::vector<double> shellOne, bareOne, shellBurst, bareBurst, oneRatios, burstRatios;
};

// One kind, shell and bare side by side, in interleaved rounds.
std::optional<Figures> measureKind(bool legacy) {
    Figures f;
    ShellApp shell(legacy);
    BareEngine bare(legacy);
    bool answered = shell.waitUntilReady() && bare.waitUntilReady() &&
                    shell.measure("runOne(" + std::to_string(kWarmUp) + ")") &&
                    bare.measure("runOne(" + std::to_string(kWarmUp) + ")");
    const std::string one = "runOne(" + std::to_string(kOneInFlight) + ")";
    const std::string burst = "runBurst(" + std::to_string(kBurst) + ")";
    for (int round = 0; answered && round < kRounds; ++round) {
        // Which side goes first alternates, so neither always follows the other's clean-up.
        const bool shellFirst = round % 2 == 0;
        std::optional<double> a, b, c, d;
        if (shellFirst) {
            a = shell.measure(one), b = bare.measure(one), c = shell.measure(burst), d = bare.measure(burst);
        } else {
            b = bare.measure(one), a = shell.measure(one), d = bare.measure(burst), c = shell.measure(burst);
        }
        answered = a && b && c && d;
        if (!answered) break;
        f.shellOne.push_back(kOneInFlight / (*a / 1000.0));
        f.bareOne.push_back(kOneInFlight / (*b / 1000.0));
        f.shellBurst.push_back(kBurst / (*c / 1000.0));
        f.bareBurst.push_back(kBurst / (*d / 1000.0));
        f.oneRatios.push_back(*b / *a);
        f.burstRatios.push_back(*d / *c);
    }
    if (!answered) return std::nullopt;
    return f;
}

std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string only = argc > 1 ? argv[1] : "";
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

    std::printf("Round trips per second, page -> native -> page, WebKitGTK %u.%u.%u, %u processors "
                "(median of %d interleaved rounds)\n",
                webkit_get_major_version(), webkit_get_minor_version(), webkit_get_micro_version(),
                std::thread::hardware_concurrency(), kRounds);
    std::printf("load average before: %s\n", loadAverage().c_str());
    std::printf("%-30s %12s %12s %7s\n", "", "whole shell", "bare engine", "ratio");
    int status = 0;
    for (const bool legacy : {false, true}) {
        const char* name = legacy ? "older" : "newer";
        if (!only.empty() && only != name) continue;
        auto figures = measureKind(legacy);
        if (!figures) {
            std::fprintf(stderr, "bench_bridge: a page of the %s kind did not answer in time\n", name);
            status = 1;
            continue;
        }
        const auto& f = *figures;
        std::printf("%-30s %12.0f %12.0f %6.0f%%\n", (std::string(name) + " kind, one in flight").c_str(),
                    median(f.shellOne), median(f.bareOne), 100.0 * median(f.oneRatios));
        std::printf("%-30s %12.0f %12.0f %6.0f%%\n", (std::string(name) + " kind, burst of 10,000").c_str(),
                    median(f.shellBurst), median(f.bareBurst), 100.0 * median(f.burstRatios));
        std::fflush(stdout);
    }
    std::printf("load average after: %s\n", loadAverage().c_str());
    removeFolder(runtime);
    return status;
}
