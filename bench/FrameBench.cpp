// Frames per second of a game page on the real web engine, for each web view kind, with N console
// commands sent through the bridge in every frame. The page draws a game-like load with WebGL (50
// bodies under gravity that bounce off the walls and off each other, over a field of 4,000 moving
// particles) and sends its commands from the animation frame callback, as a game that logs or
// reports every frame does. The kinds take turns, round after round, so both see the same machine
// load; printed are the median rates and the median of each round's ratio (newer / older). A third
// side, the bare engine, runs the same page in a web view of its own whose script message handler
// takes each command array and does nothing with it: the most the newer kind's transport, one
// message per command, allows. Needs a display (xvfb-run -a build/bench/bench_frame);
// `bench_frame 200 1000` sets the values of N.
// BRS_BENCH_QUICK=1 makes it one short round (a check that it runs, as CI does; no figures).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <webkit2/webkit2.h>

#include "bench/EngineBench.h"
#include "platform/core/Clock.h"
#include "platform/core/Json.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/Screen.h"
#include "platform/web-gtk/WebKitGtk.h"
#include "shell/BRSWebViewEngineProtocol.h"
#include "shell/internal/BRSViewController.h"
#include "tests/support/WholeAppHarness.h"

namespace {

const bool kQuick = std::getenv("BRS_BENCH_QUICK") != nullptr;
const int kRounds = kQuick ? 1 : 3;
const int kMeasureMs = kQuick ? 200 : 3000;
constexpr auto kLimit = std::chrono::seconds(60);

const char* kPage = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><meta name="viewport" content="width=device-width">
<style>html, body { margin: 0; height: 100%; overflow: hidden; background: #000 } canvas { width: 100%; height: 100% }</style>
</head><body><canvas id="game"></canvas>
<script src="brisel.js"></script>
<script>
(function () {
  var canvas = document.getElementById('game');
  var W = canvas.width = Math.max(1, innerWidth), H = canvas.height = Math.max(1, innerHeight);
  var gl = canvas.getContext('webgl', { antialias: false });
  function shader(type, text) { var s = gl.createShader(type); gl.shaderSource(s, text); gl.compileShader(s); return s; }
  function program(vs, fs) {
    var p = gl.createProgram();
    gl.attachShader(p, shader(gl.VERTEX_SHADER, vs));
    gl.attachShader(p, shader(gl.FRAGMENT_SHADER, fs));
    gl.linkProgram(p);
    return p;
  }
  var bodyProgram = program(
    'attribute vec2 corner; uniform vec2 center; uniform float radius; uniform vec2 screen; varying vec2 local;' +
    'void main() { local = corner; vec2 p = center + corner * radius; gl_Position = vec4(p / screen * 2.0 - 1.0, 0, 1); }',
    'precision mediump float; uniform vec3 color; varying vec2 local;' +
    'void main() { float d = dot(local, local); if (d > 1.0) discard; gl_FragColor = vec4(color * (1.2 - d), 1); }');
  var fieldProgram = program(
    'attribute vec2 position; uniform vec2 screen; void main() { gl_PointSize = 3.0; gl_Position = vec4(position / screen * 2.0 - 1.0, 0, 1); }',
    'precision mediump float; void main() { gl_FragColor = vec4(0.4, 0.5, 0.9, 1); }');
  var quad = gl.createBuffer();
  gl.bindBuffer(gl.ARRAY_BUFFER, quad);
  gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1, 1, 1]), gl.STATIC_DRAW);
  var particles = new Float32Array(8000), speeds = new Float32Array(8000);
  for (var i = 0; i < 8000; i += 2) {
    particles[i] = Math.random() * W; particles[i + 1] = Math.random() * H;
    speeds[i] = Math.random() - 0.5; speeds[i + 1] = Math.random() - 0.5;
  }
  var field = gl.createBuffer();
  gl.bindBuffer(gl.ARRAY_BUFFER, field);
  gl.bufferData(gl.ARRAY_BUFFER, particles, gl.DYNAMIC_DRAW);
  var bodies = [];
  for (var b = 0; b < 50; b++)
    bodies.push({ x: Math.random() * W, y: Math.random() * H, vx: Math.random() * 4 - 2, vy: 0, r: 8 + Math.random() * 10,
                  color: [Math.random(), Math.random(), Math.random()] });

  function step() {
    bodies.forEach(function (a) {
      a.vy -= 0.3; a.x += a.vx; a.y += a.vy;
      if (a.x < a.r || a.x > W - a.r) { a.vx = -a.vx; a.x = Math.min(Math.max(a.x, a.r), W - a.r); }
      if (a.y < a.r) { a.vy = Math.abs(a.vy) * 0.9; a.y = a.r; }
    });
    for (var i = 0; i < bodies.length; i++) {
      for (var j = i + 1; j < bodies.length; j++) {
        var a = bodies[i], c = bodies[j], dx = c.x - a.x, dy = c.y - a.y, d = Math.sqrt(dx * dx + dy * dy), min = a.r + c.r;
        if (d > 0 && d < min) {
          var nx = dx / d, ny = dy / d, push = (min - d) / 2, v = (c.vx - a.vx) * nx + (c.vy - a.vy) * ny;
          a.x -= nx * push; a.y -= ny * push; c.x += nx * push; c.y += ny * push;
          if (v < 0) { a.vx += v * nx; a.vy += v * ny; c.vx -= v * nx; c.vy -= v * ny; }
        }
      }
    }
    for (var k = 0; k < 8000; k += 2) {
      particles[k] = (particles[k] + speeds[k] + W) % W;
      particles[k + 1] = (particles[k + 1] + speeds[k + 1] + H) % H;
    }
  }

  function draw() {
    gl.viewport(0, 0, W, H);
    gl.clearColor(0.05, 0.05, 0.1, 1);
    gl.clear(gl.COLOR_BUFFER_BIT);
    gl.useProgram(fieldProgram);
    gl.uniform2f(gl.getUniformLocation(fieldProgram, 'screen'), W, H);
    gl.bindBuffer(gl.ARRAY_BUFFER, field);
    gl.bufferSubData(gl.ARRAY_BUFFER, 0, particles);
    var position = gl.getAttribLocation(fieldProgram, 'position');
    gl.enableVertexAttribArray(position);
    gl.vertexAttribPointer(position, 2, gl.FLOAT, false, 0, 0);
    gl.drawArrays(gl.POINTS, 0, 4000);
    gl.useProgram(bodyProgram);
    gl.uniform2f(gl.getUniformLocation(bodyProgram, 'screen'), W, H);
    gl.bindBuffer(gl.ARRAY_BUFFER, quad);
    var corner = gl.getAttribLocation(bodyProgram, 'corner');
    gl.enableVertexAttribArray(corner);
    gl.vertexAttribPointer(corner, 2, gl.FLOAT, false, 0, 0);
    var center = gl.getUniformLocation(bodyProgram, 'center'), radius = gl.getUniformLocation(bodyProgram, 'radius'),
        color = gl.getUniformLocation(bodyProgram, 'color');
    bodies.forEach(function (a) {
      gl.uniform2f(center, a.x, a.y);
      gl.uniform1f(radius, a.r);
      gl.uniform3f(color, a.color[0], a.color[1], a.color[2]);
      gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
    });
  }

  var commands = 0, frame = 0, counted = 0, counting = false, started = 0;
  window.ready = false;
  window.result = null;
  function tick() {
    step();
    draw();
    frame++;
    for (var i = 0; i < commands; i++)
      brisel.exec(null, null, 'Console', 'logLevel', ['LOG', 'frame ' + frame + ' body ' + (i % 50) + ' at ' + bodies[i % 50].x.toFixed(1)]);
    if (counting) counted++;
    requestAnimationFrame(tick);
  }
  // Half a second to settle at the new load, then frames counted for `ms`.
  window.measure = function (n, ms) {
    commands = n;
    window.result = null;
    setTimeout(function () {
      counted = 0; counting = true; started = performance.now();
      setTimeout(function () {
        counting = false;
        window.result = counted * 1000 / (performance.now() - started);
        commands = 0;
      }, ms);
    }, 500);
  };
  document.addEventListener('deviceready', function () { window.ready = true; requestAnimationFrame(tick); });
})();
</script>
</body></html>
)";

// The page with the bridge's script in its place: every command array posted to the "bare" handler,
// as the newer kind's bridge posts it to its own.
std::string barePage() {
    const std::string bridge = "<script src=\"brisel.js\"></script>";
    const std::string stand = R"(<script>
window.brisel = { exec: function (success, fail, service, action, args) {
  webkit.messageHandlers.bare.postMessage(['INVALID', service, action, args]);
} };
addEventListener('load', function () { document.dispatchEvent(new Event('deviceready')); });
</script>)";
    std::string page = kPage;
    page.replace(page.find(bridge), bridge.size(), stand);
    return page;
}

// What each side gives: the page's answer to a script, and its frame rate with n commands a frame.
class GameSide {
public:
    virtual ~GameSide() = default;
    virtual std::optional<platform::Json> evaluate(const std::string& script) = 0;
    virtual void clearLog() {}

    bool waitUntilReady() {
        return platform::RunLoop::main().runUntil(
            [&] {
                auto ready = evaluate("window.ready === true");
                return ready && (*ready == true || *ready == "true");
            },
            kLimit);
    }

    std::optional<double> fps(int n) {
        if (!evaluate("measure(" + std::to_string(n) + "," + std::to_string(kMeasureMs) + "); 0")) return std::nullopt;
        const auto deadline = std::chrono::steady_clock::now() + kLimit;
        while (std::chrono::steady_clock::now() < deadline) {
            platform::RunLoop::main().runFor(std::chrono::milliseconds(100));
            clearLog();
            auto value = evaluate("window.result === null ? -1 : window.result");
            if (!value) return std::nullopt;
            std::optional<double> rate;
            if (value->is_number()) rate = value->get<double>();
            if (value->is_string()) rate = std::strtod(value->get_ref<const std::string&>().c_str(), nullptr);
            if (rate && *rate >= 0) return rate;
        }
        return std::nullopt;
    }
};

// The bare engine: the page in a window of the shell's size, its messages taken and dropped.
class BareGame : public GameSide {
public:
    BareGame() {
        manager_ = webkit_user_content_manager_new();
        auto drop = +[](WebKitUserContentManager*, WebKitJavascriptResult*, gpointer) {};
        g_signal_connect(manager_, "script-message-received::bare", G_CALLBACK(drop), nullptr);
        webkit_user_content_manager_register_script_message_handler(manager_, "bare");
        view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", manager_, nullptr));
        g_object_ref_sink(view_);
        window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        const auto size = platform::Screen::main().bounds().size;
        gtk_window_set_default_size(GTK_WINDOW(window_), static_cast<int>(size.width), static_cast<int>(size.height));
        gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
        gtk_widget_show_all(window_);
        webkit_web_view_load_html(view_, barePage().c_str(), "https://bare.example/");
    }
    ~BareGame() override {
        gtk_container_remove(GTK_CONTAINER(window_), GTK_WIDGET(view_));
        gtk_widget_destroy(window_);
        gtk_widget_destroy(GTK_WIDGET(view_));
        g_object_unref(view_);
        g_object_unref(manager_);
    }

    std::optional<platform::Json> evaluate(const std::string& script) override {
        struct Wait {
            bool done = false;
            platform::Json value;
        };
        // Shared with the engine's callback, which may come after a wait that gave up.
        auto wait = std::make_shared<Wait>();
        webkit_web_view_evaluate_javascript(
            view_, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                std::unique_ptr<std::shared_ptr<Wait>> waiting(static_cast<std::shared_ptr<Wait>*>(data));
                (*waiting)->value = bench::numberOrBoolean(
                    webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr));
                (*waiting)->done = true;
            },
            new std::shared_ptr<Wait>(wait));
        if (!platform::RunLoop::main().runUntil([&] { return wait->done; }, kLimit)) return std::nullopt;
        return wait->value;
    }

private:
    WebKitUserContentManager* manager_ = nullptr;
    WebKitWebView* view_ = nullptr;
    GtkWidget* window_ = nullptr;
};

class GameApp : public GameSide {
public:
    explicit GameApp(bool legacy) {
        if (!legacy) app_.preference("BriselWebViewEngine", "BRSWKWebViewEngine");
        app_.feature("Console", "BRSLogger")
            .www("index.html", kPage)
            .www("brisel.js", bench::readFile(std::string(BRS_SOURCE_DIR) + "/app/www/brisel.js"))
            .beforeLaunch([] {
                platform::setClock(nullptr);  // the engine runs in real time
                platform::installWebKitGtkBackend();
            });
        app_.launch();
        engine_ = app_.viewController()->webViewEngine();
    }

    std::optional<platform::Json> evaluate(const std::string& script) override {
        std::optional<platform::Json> result;
        engine_->evaluateJavaScript(script, [&result](const platform::Json& value, const std::optional<platform::Error>&) {
            result = value;
        });
        if (!platform::RunLoop::main().runUntil([&] { return result.has_value(); }, kLimit)) return std::nullopt;
        return result;
    }

    void clearLog() override { app_.log().clear(); }  // the console's lines

private:
    WholeAppHarness app_;
    std::shared_ptr<BRSWebViewEngineProtocol> engine_;
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
    if (counts.empty()) counts = {0, 200, 1000};

    const std::string runtime = bench::startOnDisplay("bench_frame");
    if (runtime.empty()) return 1;
    std::printf("Frames per second of a WebGL game page with N console commands per frame, WebKitGTK %u.%u.%u, "
                "%d processors (median of %d rounds, the sides taking turns)\n",
                webkit_get_major_version(), webkit_get_minor_version(), webkit_get_micro_version(),
                bench::processors(), kRounds);
    std::printf("load average before: %s\n", bench::loadAverage().c_str());

    // The sides in the order of the table; each round starts with another one.
    enum Kind { Older, Newer, Bare };
    const char* names[] = {"older", "newer", "bare engine"};
    // fps[kind][n]: one figure per round; ratios of the newer kind to each other side, per round.
    std::map<int, std::map<int, std::vector<double>>> fps;
    std::map<int, std::vector<double>> toOlder, toBare;
    for (int round = 0; round < kRounds; ++round) {
        std::map<int, std::map<int, double>> thisRound;
        for (int turn = 0; turn < 3; ++turn) {
            const int kind = (round + turn) % 3;
            std::unique_ptr<GameSide> side;
            if (kind == Bare) side = std::make_unique<BareGame>();
            else side = std::make_unique<GameApp>(kind == Older);
            if (!side->waitUntilReady()) {
                std::fprintf(stderr, "bench_frame: the %s side's page did not start\n", names[kind]);
                removeFolder(runtime);
                return 1;
            }
            for (const int n : counts) {
                auto rate = side->fps(n);
                if (!rate) {
                    std::fprintf(stderr, "bench_frame: no figure from the %s side\n", names[kind]);
                    removeFolder(runtime);
                    return 1;
                }
                fps[kind][n].push_back(*rate);
                thisRound[kind][n] = *rate;
            }
        }
        for (const int n : counts) {
            toOlder[n].push_back(thisRound[Newer][n] / thisRound[Older][n]);
            toBare[n].push_back(thisRound[Newer][n] / thisRound[Bare][n]);
        }
    }

    // Each ratio with its spread over the rounds (with 3 rounds: the lowest and the highest).
    const auto ratio = [](const std::vector<double>& ratios) {
        const auto s = bench::spread(ratios);
        char text[48];
        std::snprintf(text, sizeof text, "%.0f%% [%.0f-%.0f]", 100 * s.median, 100 * s.low, 100 * s.high);
        return std::string(text);
    };
    std::printf("%-14s %12s %12s %12s %18s %18s\n", "N per frame", "older fps", "newer fps", "bare fps",
                "newer / older", "newer / bare");
    for (const int n : counts)
        std::printf("%-14d %12.1f %12.1f %12.1f %18s %18s\n", n, bench::median(fps[Older][n]),
                    bench::median(fps[Newer][n]), bench::median(fps[Bare][n]), ratio(toOlder[n]).c_str(),
                    ratio(toBare[n]).c_str());
    std::printf("load average after: %s\n", bench::loadAverage().c_str());
    removeFolder(runtime);
    return 0;
}
