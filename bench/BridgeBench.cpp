// Side by side, in one run on the real web engine, for each web view kind: page -> native -> page
// round trips per second through the whole shell (the bridge script, the command queue and a
// plugin that echoes its argument), against a bare echo on the same engine with no shell, over the
// same transport as the shell's bridge of that kind:
// - newer kind: a script message, answered by evaluating the callback in the page;
// - older kind: the page queues its commands and navigates a hidden frame to "vek://ready"; the
//   native side refuses the navigation, fetches the queue with a synchronous evaluation and answers
//   each command with the shell's own answer text in a synchronous evaluation, which returns the
//   commands sent meanwhile.
// The shell and the bare pages of a kind live side by side and are measured in turns, round after
// round, the order of the sides turning each round, so all see the same machine load; printed are
// the median rates and the median of each round's ratio, each with its spread over the rounds.
// `files` times a page's 8 MiB file write and read through the file service. For the newer kind
// two bare web views make the same write in turns with the shell: the same page and bridge script,
// whose handler answers the write at once without reading its data (the engine's carrying of the
// bridge script's message), and the floor, a plain page with nothing of the shell that posts the
// same command array with its Base64 text in one message to a handler that reads nothing and
// answers with one small script. Needs a display (xvfb-run -a). `bench_bridge newer` or `older`
// runs one kind; `bench_bridge "" echo` or `files` one measurement.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <webkit2/webkit2.h>

#include "bench/EngineBench.h"
#include "platform/core/Clock.h"
#include "platform/core/Json.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/web-gtk/WebKitGtk.h"
#include "shell/BRSBridgeWire.h"
#include "shell/BRSWebViewEngineProtocol.h"
#include "shell/internal/BRSViewController.h"
#include "tests/support/TestPlugins.h"
#include "tests/support/WholeAppHarness.h"

namespace {

constexpr int kRounds = 25;
constexpr int kFileRounds = 15;
constexpr int kWarmUp = 200;
constexpr int kOneInFlight = 500;
constexpr int kBurst = 2000;
constexpr auto kLimit = std::chrono::seconds(60);
constexpr int kFileMiB = 8;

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

// The newer kind's bare page answered with the shell's own answer texts: a bare bridge module
// that hands each answer to its callback, and runs answers that travel together at once.
const char* kBareScriptSend = R"(
var pending = {}, counter = 0;
var exec = {
  nativeCallback: function (id, status, message) {
    var callback = pending[id];
    delete pending[id];
    callback(message);
  },
  nativeCallbacks: function (answers) { answers(); }
};
window.brisel = { require: function () { return exec; } };
window.send = function (callback, args) {
  var id = 'Echo' + (++counter);
  pending[id] = callback;
  window.webkit.messageHandlers.bare.postMessage([id, 'Echo', 'echo', args]);
};
)";

// The older kind's transport: a queue, one hidden-frame navigation per burst, and answers in the
// shell's own texts (a bare bridge module that fetches the queue and hands each answer to its
// callback) that return what the page sent meanwhile.
const char* kBareLegacySend = R"(
var pending = {}, counter = 0, queue = [], triggered = false, answering = 0, frame = null;
function take() { if (!queue.length) return ''; var text = JSON.stringify(queue); queue = []; return text; }
var exec = {
  nativeFetchMessages: function () { triggered = false; return take(); },
  nativeCallback: function (id, status, message) {
    var callback = pending[id];
    delete pending[id];
    answering++;
    try { callback(message); } finally { answering--; }
    return take();
  }
};
window.brisel = { require: function () { return exec; } };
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

// A game's save of `mib` MiB.
const char* kSaveBytes = R"(
function saveBytes(mib) {
  var bytes = new Uint8Array(mib * 1048576);
  for (var i = 0; i < bytes.length; i += 997) bytes[i] = i & 255;
  return bytes;
}
)";

// The save through the file service, then reading it back: the write's time in window.result, the
// read's in window.readMs (-1 when the bytes read back differ). runWrite makes the same write alone.
const char* kFiles = R"(
window.runWrite = function (mib) {
  window.result = null;
  var bytes = saveBytes(mib), t0 = performance.now();
  brisel.exec(function () { window.result = performance.now() - t0; }, function () { window.result = -1; },
              'File', 'write', ['brsfile://localhost/persistent/bench.bin', bytes.buffer, 0]);
};
window.runFiles = function (mib) {
  window.result = null;
  var bytes = saveBytes(mib);
  var url = 'brsfile://localhost/persistent/bench.bin';
  var failed = function () { window.readMs = -1; window.result = -1; };
  var t0 = performance.now();
  brisel.exec(function () {
    var written = performance.now() - t0, t1 = performance.now();
    brisel.exec(function (buffer) {
      var back = new Uint8Array(buffer), same = back.length === bytes.length;
      for (var j = 0; same && j < bytes.length; j += 997) same = back[j] === bytes[j];
      window.readMs = same ? performance.now() - t1 : -1;
      window.result = written;
    }, failed, 'File', 'readAsArrayBuffer', [url, 0, -1]);
  }, failed, 'File', 'write', [url, bytes.buffer, 0]);
};
)";

// The floor's write: the same command array as the bridge script's, its bytes as the same Base64
// typed value, posted as one message; the answer is one small script.
const char* kFloorFiles = R"(
function base64(bytes) {
  if (typeof bytes.toBase64 === 'function') return bytes.toBase64();
  var pieces = [];
  for (var i = 0; i < bytes.length; i += 0x6000)
    pieces.push(btoa(String.fromCharCode.apply(null, bytes.subarray(i, i + 0x6000))));
  return pieces.join('');
}
window.runWrite = function (mib) {
  window.result = null;
  var bytes = saveBytes(mib), t0 = performance.now();
  window.floorAnswer = function () { window.result = performance.now() - t0; };
  window.webkit.messageHandlers.bare.postMessage(['File1', 'File', 'write',
      ['brsfile://localhost/persistent/bench.bin', { BRSType: 'ArrayBuffer', data: base64(bytes) }, 0]]);
};
)";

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

// How the newer kind's bare side answers: with the data alone, `bareAnswer(<command JSON>)`, which
// the engine reads as data without compiling it; or with the shell's answer text for each command,
// which the engine compiles as the shell's, grouped as the shell groups them. FileWrites runs the
// shell's own page and bridge script, and answers each file command with the shell's answer text
// at once, its data not read: what the engine's transport of the bridge script's message costs a
// write. FileFloor runs a plain page that posts the same write and is answered with one small
// script, nothing read: the least a write in one message can cost on this engine.
enum class BareAnswers { Data, ShellText, FileWrites, FileFloor };

class BareEngine : public Side {
public:
    explicit BareEngine(bool legacy, BareAnswers answers = BareAnswers::Data) : answers_(answers) {
        manager_ = webkit_user_content_manager_new();
        const char* handler = answers == BareAnswers::FileWrites ? "brisel" : "bare";
        if (!legacy) {
            g_signal_connect(manager_, (std::string("script-message-received::") + handler).c_str(),
                             G_CALLBACK(&BareEngine::message), this);
            webkit_user_content_manager_register_script_message_handler(manager_, handler);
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
        std::string page = "<!DOCTYPE html><meta charset='utf-8'><script>";
        if (answers == BareAnswers::FileWrites)
            page += bench::readFile(std::string(BRS_SOURCE_DIR) + "/app/www/brisel.js") + "</script><script>" +
                    kMeasure + kShellSend + kSaveBytes + kFiles;
        else if (answers == BareAnswers::FileFloor)
            page += std::string(kMeasure) + kBareSend + kSaveBytes + kFloorFiles;
        else
            page += std::string(kMeasure) +
                    (legacy ? kBareLegacySend : answers == BareAnswers::Data ? kBareSend : kBareScriptSend);
        page += "</script>";
        webkit_web_view_load_html(view_, page.c_str(), "https://bare.example/");
    }
    ~BareEngine() override {
        if (groupSource_) g_source_remove(groupSource_);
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
                auto* waiting = static_cast<Wait*>(data);
                JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
                if (value && jsc_value_is_string(value)) {
                    char* text = jsc_value_to_string(value);
                    waiting->text = text ? text : "";
                    g_free(text);
                }
                if (value) g_object_unref(value);
                waiting->done = true;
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
        take(self->evaluateNow(std::string(BRSBridgeWire::kFetchScript)));
        while (!commands.empty()) {
            const platform::Json command = std::move(commands.front());
            commands.pop_front();
            take(self->evaluateNow(answerText(command[0].get<std::string>(), platform::toScriptSafeJson(command[3][0]))));
        }
        return TRUE;
    }

    static void message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
        auto* self = static_cast<BareEngine*>(data);
        if (self->answers_ == BareAnswers::FileFloor) {
            self->evaluateLater("floorAnswer()");
            return;
        }
        JSCValue* body = webkit_javascript_result_get_js_value(result);
        if (self->answers_ == BareAnswers::FileWrites) {
            if (auto id = fileCommandId(body)) self->answer(*id, "0");
            return;
        }
        char* json = jsc_value_to_json(body, 0);
        if (self->answers_ == BareAnswers::Data) {
            const std::string script = std::string("bareAnswer(") + (json ? json : "null") + ")";
            g_free(json);
            self->evaluateLater(script);
            return;
        }
        const auto command = platform::parseJson(json ? json : "null");
        g_free(json);
        if (!command || !command->is_array() || command->size() < 4) return;
        self->answer((*command)[0].get<std::string>(), platform::toScriptSafeJson((*command)[3][0]));
    }

    // The callback id of a command to the "File" service, read through the engine's value API.
    static std::optional<std::string> fileCommandId(JSCValue* command) {
        if (!jsc_value_is_array(command)) return std::nullopt;
        auto text = [&](guint index) -> std::optional<std::string> {
            JSCValue* item = jsc_value_object_get_property_at_index(command, index);
            std::optional<std::string> got;
            if (jsc_value_is_string(item)) {
                char* chars = jsc_value_to_string(item);
                got = chars;
                g_free(chars);
            }
            g_object_unref(item);
            return got;
        };
        if (text(1) != "File") return std::nullopt;
        return text(0);
    }

    // The shell's answer text: the same prefix, id, status, message and flags.
    static std::string answerText(const std::string& id, const std::string& message) {
        std::string script(BRSBridgeWire::kAnswerPrefix);
        script += id;
        script += "',1,";
        script += message;
        script += ",0, 0)";
        return script;
    }

    void answer(const std::string& id, const std::string& message) {
        std::string script = answerText(id, message);
        // Answers share one evaluation until it runs; a group that holds the shell's group size
        // takes no more.
        if (groupSource_ && groupBytes_ >= kAnswerGroupBytes) {
            g_source_remove(groupSource_);
            flushGroup(this);
        }
        groupBytes_ += script.size();
        group_.push_back(std::move(script));
        if (!groupSource_) groupSource_ = g_idle_add_full(G_PRIORITY_DEFAULT, &BareEngine::flushGroup, this, nullptr);
    }

    static gboolean flushGroup(gpointer data) {
        auto* self = static_cast<BareEngine*>(data);
        self->groupSource_ = 0;
        self->groupBytes_ = 0;
        auto scripts = std::move(self->group_);
        self->group_.clear();
        if (scripts.size() == 1) {
            self->evaluateLater(scripts.front());
            return G_SOURCE_REMOVE;
        }
        std::string batch(BRSBridgeWire::kAnswerBatchPrefix);
        for (const auto& script : scripts) {
            batch += script;
            batch += ';';
        }
        batch += BRSBridgeWire::kAnswerBatchSuffix;
        self->evaluateLater(batch);
        return G_SOURCE_REMOVE;
    }

    void evaluateLater(const std::string& script) {
        webkit_web_view_evaluate_javascript(view_, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                            nullptr, nullptr, nullptr);
    }

    static void evaluated(GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::function<void(const platform::Json&)>> done(
            static_cast<std::function<void(const platform::Json&)>*>(data));
        (*done)(bench::numberOrBoolean(
            webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr)));
    }

    // The shell's limit for answers travelling together.
    static constexpr std::size_t kAnswerGroupBytes = 256 * 1024;

    BareAnswers answers_;
    std::vector<std::string> group_;
    std::size_t groupBytes_ = 0;
    guint groupSource_ = 0;
    WebKitUserContentManager* manager_ = nullptr;
    WebKitWebContext* context_ = nullptr;
    WebKitWebView* view_ = nullptr;
    GtkWidget* window_ = nullptr;
};

// ---- The whole shell

class ShellApp : public Side {
public:
    explicit ShellApp(bool legacy) {
        if (!legacy) app_.preference("BriselWebViewEngine", "BRSWKWebViewEngine");
        app_.feature("Echo", EchoPlugin::kClassName)
            .feature("File", "BRSFile")
            .www("index.html", std::string("<!DOCTYPE html><meta charset='utf-8'><script src='brisel.js'></script>"
                                           "<script>") + kMeasure + kShellSend + kSaveBytes + kFiles +
                                   "</script>")
            .www("brisel.js", bench::readFile(std::string(BRS_SOURCE_DIR) + "/app/www/brisel.js"))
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
    WholeAppHarness app_;
    std::shared_ptr<BRSWebViewEngineProtocol> engine_;
};

// Rates per second of one side in each round, and each round's ratio of the shell's time to its.
struct Series {
    std::vector<double> one, burst, oneRatios, burstRatios;
};

struct Figures {
    Series shell;
    std::vector<Series> bare;  // one per bare side, in the order given
};

// One kind, the shell and its bare sides side by side, in interleaved rounds.
std::optional<Figures> measureKind(bool legacy) {
    ShellApp shell(legacy);
    std::vector<std::unique_ptr<BareEngine>> bare;
    bare.push_back(std::make_unique<BareEngine>(legacy, BareAnswers::Data));
    if (!legacy) bare.push_back(std::make_unique<BareEngine>(legacy, BareAnswers::ShellText));
    std::vector<Side*> sides{&shell};
    for (auto& side : bare) sides.push_back(side.get());

    const std::string warmUp = "runOne(" + std::to_string(kWarmUp) + ")";
    bool answered = true;
    for (Side* side : sides) answered = answered && side->waitUntilReady() && side->measure(warmUp);
    const std::string one = "runOne(" + std::to_string(kOneInFlight) + ")";
    const std::string burst = "runBurst(" + std::to_string(kBurst) + ")";
    Figures f;
    f.bare.resize(bare.size());
    for (int round = 0; answered && round < kRounds; ++round) {
        // The order of the sides turns each round, so none always follows another's clean-up.
        std::vector<std::optional<double>> oneMs(sides.size()), burstMs(sides.size());
        for (std::size_t k = 0; k < sides.size(); ++k) {
            const std::size_t i = (k + static_cast<std::size_t>(round)) % sides.size();
            oneMs[i] = sides[i]->measure(one);
        }
        for (std::size_t k = 0; k < sides.size(); ++k) {
            const std::size_t i = (k + static_cast<std::size_t>(round)) % sides.size();
            burstMs[i] = sides[i]->measure(burst);
        }
        answered = std::all_of(oneMs.begin(), oneMs.end(), [](const auto& ms) { return ms.has_value(); }) &&
                   std::all_of(burstMs.begin(), burstMs.end(), [](const auto& ms) { return ms.has_value(); });
        if (!answered) break;
        f.shell.one.push_back(kOneInFlight / (*oneMs[0] / 1000.0));
        f.shell.burst.push_back(kBurst / (*burstMs[0] / 1000.0));
        for (std::size_t b = 0; b < bare.size(); ++b) {
            f.bare[b].one.push_back(kOneInFlight / (*oneMs[b + 1] / 1000.0));
            f.bare[b].burst.push_back(kBurst / (*burstMs[b + 1] / 1000.0));
            f.bare[b].oneRatios.push_back(*oneMs[b + 1] / *oneMs[0]);
            f.bare[b].burstRatios.push_back(*burstMs[b + 1] / *burstMs[0]);
        }
    }
    if (!answered) return std::nullopt;
    return f;
}

// Each side's write time per round (milliseconds); the whole shell's read time too.
struct FileFigures {
    std::vector<std::vector<double>> writeMs;  // the shell first, then the bare sides in the order given
    std::vector<double> readMs;
};

// One kind: the page writes kFileMiB through the file service and reads them back, kFileRounds
// times; for the newer kind, the bare sides' pages make the same write in turns with it, the order
// of the sides turning each round.
std::optional<FileFigures> measureFiles(bool legacy) {
    ShellApp shell(legacy);
    std::vector<std::unique_ptr<BareEngine>> bare;
    if (!legacy) {
        bare.push_back(std::make_unique<BareEngine>(false, BareAnswers::FileWrites));
        bare.push_back(std::make_unique<BareEngine>(false, BareAnswers::FileFloor));
    }
    std::vector<Side*> sides{&shell};
    for (auto& side : bare) sides.push_back(side.get());
    const std::string run = "runFiles(" + std::to_string(kFileMiB) + ")";
    const std::string bareRun = "runWrite(" + std::to_string(kFileMiB) + ")";
    for (std::size_t i = 0; i < sides.size(); ++i)  // ready, then a warm-up
        if (!sides[i]->waitUntilReady() || !sides[i]->measure(i == 0 ? run : bareRun)) return std::nullopt;
    FileFigures f;
    f.writeMs.resize(sides.size());
    for (int round = 0; round < kFileRounds; ++round) {
        for (std::size_t k = 0; k < sides.size(); ++k) {
            const std::size_t i = (k + static_cast<std::size_t>(round)) % sides.size();
            const auto written = sides[i]->measure(i == 0 ? run : bareRun);
            if (!written || *written < 0) return std::nullopt;
            f.writeMs[i].push_back(*written);
            if (i != 0) continue;
            const auto readValue = shell.evaluateAndWait("window.readMs");
            const auto read = readValue ? Side::number(*readValue) : std::nullopt;
            if (!read || *read < 0) return std::nullopt;
            f.readMs.push_back(*read);
        }
    }
    return f;
}

// "median [low-high]" of a run's rounds, each value scaled by `scale`.
std::string withSpread(const std::vector<double>& values, double scale, const char* format) {
    const auto s = bench::spread(values);
    char text[96];
    std::snprintf(text, sizeof text, format, s.median * scale, s.low * scale, s.high * scale);
    return text;
}

std::vector<double> ratios(const std::vector<double>& over, const std::vector<double>& under) {
    std::vector<double> r;
    for (std::size_t i = 0; i < over.size() && i < under.size(); ++i) r.push_back(over[i] / under[i]);
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    // Optional: the kind ("newer" or "older") and the measurement ("echo" or "files").
    const std::string only = argc > 1 ? argv[1] : "";
    const std::string what = argc > 2 ? argv[2] : "";
    const std::string runtime = bench::startOnDisplay("bench_bridge");
    if (runtime.empty()) return 1;

    std::printf("WebKitGTK %u.%u.%u, %d processors; each figure the median of the run's rounds, the sides taking "
                "turns in an order that turns each round, [its spread: the rounds a quarter of the way in from "
                "either end]\n",
                webkit_get_major_version(), webkit_get_minor_version(), webkit_get_micro_version(),
                bench::processors());
    std::printf("load average before: %s\n", bench::loadAverage().c_str());
    int status = 0;
    auto row = [](const std::string& label, const std::vector<double>& shell, const std::vector<double>& bare,
                  const std::vector<double>& ratios) {
        std::printf("%-46s %22s %22s %18s\n", label.c_str(), withSpread(shell, 1, "%.0f [%.0f-%.0f]").c_str(),
                    withSpread(bare, 1, "%.0f [%.0f-%.0f]").c_str(),
                    withSpread(ratios, 100, "%.0f%% [%.0f-%.0f]").c_str());
    };
    if (what.empty() || what == "echo") {
        std::printf("Round trips per second, page -> native -> page (%d rounds)\n", kRounds);
        std::printf("%-46s %22s %22s %18s\n", "", "whole shell", "bare engine", "rate shell / bare");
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
            for (std::size_t b = 0; b < f.bare.size(); ++b) {
                // The older kind's bare side and the newer kind's second answer with the shell's
                // answer texts; the newer kind's first with the data alone.
                const std::string bareName = legacy || b == 1 ? " (bare: shell's answer text)" : " (bare: data alone)";
                row(std::string(name) + ", one in flight" + bareName, f.shell.one, f.bare[b].one,
                    f.bare[b].oneRatios);
                row(std::string(name) + ", burst of " + std::to_string(kBurst) + bareName, f.shell.burst, f.bare[b].burst,
                    f.bare[b].burstRatios);
            }
            std::fflush(stdout);
        }
    }
    if (what.empty() || what == "files") {
        std::printf("Files through the bridge: a page writes %d MiB and reads them back (milliseconds per MiB, "
                    "%d rounds)\n", kFileMiB, kFileRounds);
        const double perMiB = 1.0 / kFileMiB;
        for (const bool legacy : {false, true}) {
            const char* name = legacy ? "older" : "newer";
            if (!only.empty() && only != name) continue;
            auto figures = measureFiles(legacy);
            if (!figures) {
                std::fprintf(stderr, "bench_bridge: the %s kind's file page did not answer in time\n", name);
                status = 1;
                continue;
            }
            const auto& f = *figures;
            std::printf("%-58s write %-20s read %s\n", (std::string(name) + " kind, whole shell").c_str(),
                        withSpread(f.writeMs[0], perMiB, "%.1f [%.1f-%.1f]").c_str(),
                        withSpread(f.readMs, perMiB, "%.1f [%.1f-%.1f]").c_str());
            if (f.writeMs.size() == 3) {
                std::printf("%-58s write %s\n", "  bare engine, same page and bridge script (data not read)",
                            withSpread(f.writeMs[1], perMiB, "%.1f [%.1f-%.1f]").c_str());
                std::printf("%-58s write %s\n", "  floor: plain page, one message, nothing read",
                            withSpread(f.writeMs[2], perMiB, "%.1f [%.1f-%.1f]").c_str());
                std::printf("%-58s       %s\n", "  shell's write time / bridge script's",
                            withSpread(ratios(f.writeMs[0], f.writeMs[1]), 100, "%.0f%% [%.0f-%.0f]").c_str());
                std::printf("%-58s       %s\n", "  shell's write time / floor's",
                            withSpread(ratios(f.writeMs[0], f.writeMs[2]), 100, "%.0f%% [%.0f-%.0f]").c_str());
            }
            std::fflush(stdout);
        }
    }
    std::printf("load average after: %s\n", bench::loadAverage().c_str());
    removeFolder(runtime);
    return status;
}
