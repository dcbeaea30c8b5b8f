// The game's page driving the in-app browser on the real engine: pages served from loopback open
// in the browser window, report their loads, take injected script and style, keep or lose their
// cookies, cannot reach the game's bridge, and close through the window's own close button.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "Plugins/in-app-browser/BRSInAppBrowser.h"
#include "platform/web-gtk/GtkDisplay.h"
#include "platform/web-gtk/WebKitGtkBackend.h"
#include "platform/web-gtk/WebKitGtkContext.h"
#include "tests/e2e/E2eApp.h"
#include "tests/e2e/LoopbackServer.h"

namespace {

using platform::Json;
using platform::Url;

constexpr char kOlderEngine[] = "BRSUIWebViewEngine";

// What the game page uses to drive the plugin: every event of the latest `open` is kept in
// `iab.events`, the answer of every other action in `iab.answers`.
constexpr const char* kDriver = R"((function () {
  window.iab = { events: [], answers: [] };
  window.iabOpen = function (url, target, options) {
    iab.events = [];
    var keep = function (e) { iab.events.push(e); };
    brisel.exec(keep, keep, 'InAppBrowser', 'open', [url, target, options || '']);
  };
  window.iabCall = function (action, args) {
    var slot = {};
    iab.answers.push(slot);
    brisel.exec(function (m) { slot.ok = m; }, function (m) { slot.error = m; }, 'InAppBrowser', action, args);
    return iab.answers.length - 1;
  };
  return true;
})())";

// A page in the window that tries to reach the game's bridge and to answer for the plugin: the
// bridge's navigations (in frames and of the page itself), the script message handler, a command
// queue of its own, and return URLs for the `open` callback (given in the query) and for an id
// nobody waits for.
constexpr const char* kForgingPage = R"(<!DOCTYPE html>
<html><head><title>Forging</title></head><body>
<script>
  window.brisel = { require: function () { return { nativeFetchMessages: function () {
    return '[["INVALID","Console","logLevel",["LOG","forged command"]]]'; } }; } };
  function frame(src) { var f = document.createElement('iframe'); f.src = src; document.body.appendChild(f); }
  var forged = encodeURIComponent('["forged"]');
  frame('vek://ready');
  frame('vek-iab://' + location.search.substring(4) + '/' + forged);
  frame('vek-iab://InAppBrowser99999/' + forged);
  try {
    window.webkit.messageHandlers.brisel.postMessage(['INVALID', 'Console', 'logLevel', ['LOG', 'forged command']]);
  } catch (e) {}
  setTimeout(function () { location.href = 'vek://ready'; }, 50);
  setTimeout(function () { location.href = 'vek-iab://' + location.search.substring(4) + '/' + forged; }, 100);
  setTimeout(function () { document.title = 'tried'; }, 400);
</script>
</body></html>
)";

// A loopback port nobody listens on while it lives: bound, so that no one else can take it, and
// not listening, so that connections to it are refused.
class ClosedPort {
public:
    ClosedPort() : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~ClosedPort() { close(fd_); }
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;
    int port() const { return port_; }

private:
    int fd_;
    int port_ = 0;
};

// The cookies of the older web views' store, as "name=value@domain".
std::vector<std::string> storedCookies() {
    struct Listing {
        bool done = false;
        std::vector<std::string> cookies;
    } listing;
    WebKitCookieManager* manager =
        webkit_website_data_manager_get_cookie_manager(webkit_web_context_get_website_data_manager(
            platform::WebKitGtkContext::legacy()));
    webkit_cookie_manager_get_all_cookies(
        manager, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto* out = static_cast<Listing*>(data);
            GList* cookies = webkit_cookie_manager_get_all_cookies_finish(WEBKIT_COOKIE_MANAGER(source), result, nullptr);
            for (GList* item = cookies; item; item = item->next) {
                auto* cookie = static_cast<SoupCookie*>(item->data);
                out->cookies.push_back(std::string(soup_cookie_get_name(cookie)) + "=" + soup_cookie_get_value(cookie) +
                                       "@" + soup_cookie_get_domain(cookie));
            }
            g_list_free_full(cookies, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
            out->done = true;
        },
        &listing);
    e2e::waitFor([&] { return listing.done; });
    std::sort(listing.cookies.begin(), listing.cookies.end());
    return listing.cookies;
}

// The colour on the screen (what the display shows, whatever window is there) at the middle of
// `widget`, as "r,g,b"; "" while the widget is not in a window on the screen.
std::string pixelOnScreen(GtkWidget* widget) {
    if (!gtk_widget_get_mapped(widget) || GTK_IS_OFFSCREEN_WINDOW(gtk_widget_get_toplevel(widget))) return "";
    GdkWindow* window = gtk_widget_get_window(widget);
    GtkAllocation box{};
    gtk_widget_get_allocation(widget, &box);
    int x = 0, y = 0;
    gdk_window_get_origin(window, &x, &y);
    if (!gtk_widget_get_has_window(widget)) {
        x += box.x;
        y += box.y;
    }
    GdkPixbuf* pixel = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x + box.width / 2, y + box.height / 2, 1, 1);
    if (!pixel) return "";
    const guchar* rgb = gdk_pixbuf_get_pixels(pixel);
    const std::string colour = std::to_string(rgb[0]) + "," + std::to_string(rgb[1]) + "," + std::to_string(rgb[2]);
    g_object_unref(pixel);
    return colour;
}

class InAppBrowserTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!e2e::whyNoEngine().empty()) return;
        server_ = new e2e::LoopbackServer;
        server_->serve("/page.html", R"(<!DOCTYPE html><html><head><title>Served</title></head>
<body><p id="text">served</p></body></html>)");
        server_->serve("/self.html", R"(<!DOCTYPE html><html><head><title>Self</title></head><body></body></html>)");
        server_->serve("/forge.html", kForgingPage);
        server_->serve("/cookies.html", "<!DOCTYPE html><html><body>cookies</body></html>",
                       {{"Set-Cookie", "session=s; Path=/"}, {"Set-Cookie", "persistent=p; Path=/; Max-Age=3600"}});
        // The game may move its own web view to the served pages (`_self`).
        app_ = new e2e::App(kOlderEngine, [](AppHarness& harness) {
            harness.registerClass<BRSInAppBrowser>(BRSInAppBrowser::kClassName)
                .feature("InAppBrowser", BRSInAppBrowser::kClassName)
                .feature("IntentAndNavigationFilter", "BRSIntentAndNavigationFilter", true)
                .config("<allow-navigation href=\"" + server_->url("/*") + "\" />");
        });
        platform::GtkDisplay::start();
    }
    static void TearDownTestSuite() {
        platform::GtkDisplay::stop();
        delete app_;
        app_ = nullptr;
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        if (auto why = e2e::whyNoEngine(); !why.empty()) GTEST_SKIP() << why;
        ASSERT_NE(server_->port(), 0) << "the loopback server could not listen";
        watchdog_ = std::make_unique<e2e::Watchdog>(std::chrono::seconds(180));
        ASSERT_TRUE(app().waitForPage("window.ready")) << "deviceready did not fire";
        ASSERT_EQ(app().evaluate(kDriver), Json(true));
    }
    void TearDown() override {
        if (plugin() && plugin()->inAppBrowserViewController()) {
            app().evaluate("iabCall('close', [])");
            e2e::waitFor([&] { return !plugin()->inAppBrowserViewController(); });
        }
        watchdog_.reset();
        if (HasFailure() && app_)
            for (const auto& line : app_->harness().log().lines()) std::fprintf(stderr, "log: %s\n", line.c_str());
    }

    static e2e::App& app() { return *app_; }
    static std::string url(const std::string& path) { return server_->url(path); }
    static std::shared_ptr<BRSInAppBrowser> plugin() {
        auto controller = app_ ? app_->harness().viewController() : nullptr;
        return controller ? std::dynamic_pointer_cast<BRSInAppBrowser>(controller->getCommandInstance("InAppBrowser"))
                          : nullptr;
    }

    void open(const std::string& address, const std::string& target = "_blank", const std::string& options = "") {
        app().evaluate("iabOpen(" + Json(address).dump() + ", " + Json(target).dump() + ", " + Json(options).dump() + ")");
    }
    Json events() { return app().evaluate("iab.events").value_or(Json()); }
    // Waits until the latest `open` heard `count` events of `type`.
    bool heard(const std::string& type, int count = 1) {
        return app().waitForPage("iab.events.filter(function (e) { return e && e.type === " + Json(type).dump() +
                                 "; }).length >= " + std::to_string(count));
    }
    int count(const std::string& type) {
        int n = 0;
        for (const auto& event : events())
            if (event.is_object() && event.value("type", "") == type) ++n;
        return n;
    }
    // Runs an action and gives its answer: {"ok": message} or {"error": message}; null when none came.
    Json call(const std::string& action, const Json& arguments) {
        const auto slot = app().evaluate("iabCall(" + Json(action).dump() + ", " + arguments.dump() + ")");
        if (!slot) return nullptr;
        const std::string answer = "iab.answers[" + slot->dump() + "]";
        if (!app().waitForPage("'ok' in " + answer + " || 'error' in " + answer)) return nullptr;
        return app().evaluate(answer).value_or(Json());
    }
    Json inject(const std::string& source) { return call("injectScriptCode", Json::array({source})); }
    // The window's page has loaded `path` (its title set).
    bool windowShows(const std::string& title) {
        return e2e::waitFor([&] {
            auto window = plugin()->inAppBrowserViewController();
            return window && window->webView()->stringByEvaluatingJavaScriptFromString("document.title") == title;
        });
    }
    bool presented() {
        auto window = plugin()->inAppBrowserViewController();
        return window && window->presentingViewController() != nullptr;
    }

    static inline e2e::LoopbackServer* server_ = nullptr;
    static inline e2e::App* app_ = nullptr;
    std::unique_ptr<e2e::Watchdog> watchdog_;
};

TEST_F(InAppBrowserTest, AServedPageOpensReportsItsLoadsTakesInjectionsAndHidesShowsAndClosesOnce) {
    open(url("/page.html"));
    ASSERT_TRUE(heard("loadstop"));
    // The open's own answer (no message), then the window's events.
    EXPECT_EQ(events(), (Json::array({nullptr,
                                      {{"type", "loadstart"}, {"url", url("/page.html")}},
                                      {{"type", "loadstop"}, {"url", url("/page.html")}}})));
    EXPECT_TRUE(e2e::waitFor([&] { return presented(); }));

    // Answers come back through the window's return channel, as the page's values.
    const std::string tricky = "it's \"quoted\", a \\ back\nand a new line";
    const struct {
        std::string source;
        Json answer;
    } scripts[] = {
        {"1+1", Json::array({2})},
        {"String.raw`it's \"quoted\", a \\ back\nand a new line`", Json::array({tricky})},
        {"document.getElementById('text').textContent", Json::array({"served"})},
        {"void 0", Json::array({nullptr})},
    };
    for (const auto& script : scripts) EXPECT_EQ(inject(script.source), (Json{{"ok", script.answer}})) << script.source;
    EXPECT_EQ(call("injectStyleCode", Json::array({"p { color: rgb(1, 2, 3); }"})), (Json{{"ok", Json::array()}}));
    EXPECT_EQ(inject("getComputedStyle(document.getElementById('text')).color"),
              (Json{{"ok", Json::array({"rgb(1, 2, 3)"})}}));

    app().evaluate("iabCall('hide', [])");
    EXPECT_TRUE(e2e::waitFor([&] { return !presented(); }));
    app().evaluate("iabCall('show', [])");
    EXPECT_TRUE(e2e::waitFor([&] { return presented(); }));
    EXPECT_EQ(inject("1+1"), (Json{{"ok", Json::array({2})}})) << "the page stayed";

    app().evaluate("iabCall('close', [])");
    ASSERT_TRUE(heard("exit"));
    // Once the window has left the screen, the close has done all it does.
    EXPECT_TRUE(e2e::waitFor([&] { return !app().harness().viewController()->presentedViewController(); }));
    EXPECT_EQ(count("exit"), 1);
    EXPECT_FALSE(plugin()->inAppBrowserViewController());
}

TEST_F(InAppBrowserTest, TheWindowsCloseButtonClosesIt) {
    open(url("/page.html"));
    ASSERT_TRUE(heard("loadstop"));
    auto window = plugin()->inAppBrowserViewController();
    ASSERT_TRUE(window);
    // The display may make the window's widgets anew while it settles: each is looked up at its use.
    const auto closeButton = [&]() -> GtkWidget* {
        for (GtkWidget* widget : platform::GtkDisplay::widgetsForView(*window->toolbar()))
            if (GTK_IS_BUTTON(widget) && gtk_widget_get_mapped(widget) &&
                gtk_button_get_label(GTK_BUTTON(widget)) == window->closeButton()->displayTitle())
                return widget;
        return nullptr;
    };
    ASSERT_TRUE(e2e::waitFor([&] { return closeButton() != nullptr; })) << "the close button is not on screen";
    // The window's gray background shows below its page, behind the address and the toolbar.
    const auto background = [&]() -> GtkWidget* {
        const auto widgets = platform::GtkDisplay::widgetsForView(*window->view());
        return widgets.size() == 1 ? widgets[0] : nullptr;
    };
    const int pageBottom = static_cast<int>(window->webView()->frame().maxY());
    EXPECT_TRUE(
        e2e::laidOutAt(background, {0, pageBottom, -1, static_cast<int>(window->view()->bounds().maxY()) - pageBottom}));
    GtkWidget* close = nullptr;
    ASSERT_TRUE(e2e::waitFor([&] { return (close = closeButton()) != nullptr; })) << "the close button left the screen";
    gtk_button_clicked(GTK_BUTTON(close));
    ASSERT_TRUE(heard("exit"));
    EXPECT_FALSE(plugin()->inAppBrowserViewController());
    EXPECT_TRUE(e2e::waitFor([&] { return platform::GtkDisplay::widgetsForView(*window->toolbar()).empty(); }))
        << "the window left the screen";
    EXPECT_EQ(count("exit"), 1);
}

TEST_F(InAppBrowserTest, AClosedPortGivesALoadError) {
    const ClosedPort closed;
    const std::string address = "http://127.0.0.1:" + std::to_string(closed.port()) + "/";
    open(address);
    ASSERT_TRUE(heard("loaderror"));
    const Json error = events().back();
    EXPECT_EQ(error.value("url", ""), address);
    EXPECT_TRUE(error.contains("code"));
    EXPECT_EQ(count("loadstop"), 0);
}

TEST_F(InAppBrowserTest, APageInTheWindowRunsNoCommandAndForgesNoAnswer) {
    open(url("/page.html"));
    ASSERT_TRUE(heard("loadstop"));
    const auto openId = plugin()->callbackId();
    ASSERT_TRUE(openId);
    auto windowView = plugin()->inAppBrowserViewController()->webView();
    auto decisions = std::make_shared<e2e::DecisionRecorder>(windowView->delegate());
    windowView->setDelegate(decisions);
    windowView->stringByEvaluatingJavaScriptFromString("location.href = '/forge.html?id=" + *openId + "'");
    ASSERT_TRUE(windowShows("tried"));
    // Every forged address (three frames, two moves of the page) has been decided on, and a
    // command of the game's has gone through its bridge since.
    ASSERT_TRUE(e2e::waitFor([&] {
        return std::count_if(decisions->decisions.begin(), decisions->decisions.end(), [](const auto& decision) {
                   return decision.url.rfind("vek", 0) == 0;
               }) >= 5;
    }));
    EXPECT_EQ(call("injectScriptCode", Json::array({"1"})), (Json{{"ok", Json::array({1})}}));

    for (const auto& line : app().harness().log().lines()) EXPECT_EQ(line.find("forged"), std::string::npos) << line;
    for (const auto& event : events()) EXPECT_FALSE(event.is_array()) << "a forged answer: " << event.dump();
    // The open callback still hears the window.
    app().evaluate("iabCall('close', [])");
    EXPECT_TRUE(heard("exit"));
}

TEST_F(InAppBrowserTest, CookieClearingSparesPersistentCookiesOrTheFileCookiesDomain) {
    SoupCookie* spared = soup_cookie_new("kept", "k", BRSInAppBrowser::kSparedCookieDomain, "/", 3600);
    bool added = false;
    webkit_cookie_manager_add_cookie(
        webkit_website_data_manager_get_cookie_manager(
            webkit_web_context_get_website_data_manager(platform::WebKitGtkContext::legacy())),
        spared, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            webkit_cookie_manager_add_cookie_finish(WEBKIT_COOKIE_MANAGER(source), result, nullptr);
            *static_cast<bool*>(data) = true;
        },
        &added);
    soup_cookie_free(spared);
    ASSERT_TRUE(e2e::waitFor([&] { return added; }));
    const std::string keptCookie = std::string("kept=k@") + BRSInAppBrowser::kSparedCookieDomain;

    open(url("/cookies.html"));
    ASSERT_TRUE(heard("loadstop"));
    EXPECT_EQ(inject("document.cookie"), (Json{{"ok", Json::array({"session=s; persistent=p"})}}));

    open(url("/page.html"), "_blank", "clearsessioncache=yes");
    ASSERT_TRUE(heard("loadstop"));
    EXPECT_EQ(inject("document.cookie"), (Json{{"ok", Json::array({"persistent=p"})}}));
    const auto afterSession = storedCookies();
    EXPECT_TRUE(std::count(afterSession.begin(), afterSession.end(), keptCookie)) << "spared";

    open(url("/page.html"), "_blank", "clearcache=yes");
    ASSERT_TRUE(heard("loadstop"));
    EXPECT_EQ(inject("document.cookie"), (Json{{"ok", Json::array({""})}}));
    EXPECT_EQ(storedCookies(), std::vector<std::string>{keptCookie});
}

// An open that clears cookies loads once the engine has deleted them; an open called right after
// it follows it, and the window ends on the later page without a false error.
TEST_F(InAppBrowserTest, AnOpenAfterACookieClearingOneFollowsIt) {
    server_->serve("/second.html", "<!DOCTYPE html><html><head><title>Second</title></head><body></body></html>");
    const auto exec = [](const std::string& list, const std::string& address, const std::string& options) {
        return "brisel.exec(function (e) { " + list + ".push(e); }, function (e) { " + list +
               ".push(e); }, 'InAppBrowser', 'open', [" + Json(address).dump() + ", '_blank', " + Json(options).dump() +
               "]);";
    };
    app().evaluate("(function () { window.first = []; window.second = []; " +
                   exec("first", url("/page.html"), "clearcache=yes") + exec("second", url("/second.html"), "") +
                   " return true; })()");
    ASSERT_TRUE(app().waitForPage("second.some(function (e) { return e && e.type === 'loadstop'; })"))
        << app().evaluate("[first, second]").value_or(Json()).dump();
    EXPECT_TRUE(windowShows("Second"));
    EXPECT_EQ(app().evaluate("first"), Json::array({nullptr})) << "its answer only: later events go to the later open";
    const Json second = app().evaluate("second").value_or(Json());
    ASSERT_TRUE(second.is_array() && !second.empty());
    EXPECT_EQ(second.front(), nullptr) << "the answer comes first";
    EXPECT_EQ(second.back(), (Json{{"type", "loadstop"}, {"url", url("/second.html")}}));
    for (const auto& event : second)
        EXPECT_FALSE(event.is_object() && event.value("type", "") == "loaderror") << event.dump();
}

// After a refused load the engine shows an empty document; an injection's hidden frame there is
// no page load of the window.
TEST_F(InAppBrowserTest, AnInjectionAfterAFailedLoadAnswersAndLeavesTheWindowAsItWas) {
    const std::string refused = "http://127.0.0.1:9/";  // a port the engine refuses
    open(refused);
    ASSERT_TRUE(heard("loaderror"));
    ASSERT_EQ(events().back().value("code", 0), 103);
    const Json failed = events();
    EXPECT_EQ(inject("1+1"), (Json{{"ok", Json::array({2})}}));
    EXPECT_EQ(events(), failed) << "no event";
    EXPECT_EQ(plugin()->inAppBrowserViewController()->currentURL(), Url::parse(refused));

    open(url("/page.html"));
    ASSERT_TRUE(heard("loadstop"));
    EXPECT_EQ(events(), (Json::array({nullptr,
                                      {{"type", "loadstart"}, {"url", url("/page.html")}},
                                      {{"type", "loadstop"}, {"url", url("/page.html")}}})));
}

TEST_F(InAppBrowserTest, TheCloseButtonsCaptionIsDrawnInItsTint) {
    open(url("/page.html"), "_blank", "closebuttoncaption=Close");
    ASSERT_TRUE(heard("loadstop"));
    auto window = plugin()->inAppBrowserViewController();
    ASSERT_TRUE(window);
    GtkWidget* caption = nullptr;
    ASSERT_TRUE(e2e::waitFor([&] {
        for (GtkWidget* widget : platform::GtkDisplay::widgetsForView(*window->toolbar())) {
            if (!GTK_IS_BUTTON(widget) || gtk_button_get_label(GTK_BUTTON(widget)) != std::string("Close")) continue;
            GtkWidget* label = gtk_bin_get_child(GTK_BIN(widget));
            if (GTK_IS_LABEL(label) && gtk_widget_get_mapped(label) && gtk_widget_get_allocated_width(label) > 1 &&
                gtk_widget_get_allocated_height(label) > 1)
                caption = label;
        }
        return caption != nullptr;
    })) << "the caption is not on screen";

    // The caption's inked pixels, drawn on nothing, have the tint's colour.
    const int width = gtk_widget_get_allocated_width(caption), height = gtk_widget_get_allocated_height(caption);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cairo = cairo_create(surface);
    gtk_widget_draw(caption, cairo);
    cairo_destroy(cairo);
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const int tint[] = {60, 136, 230};
    int inked = 0, offTint = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint32_t pixel;
            std::memcpy(&pixel, data + y * stride + x * 4, sizeof pixel);
            const std::uint32_t alpha = pixel >> 24;
            if (alpha < 224) continue;  // the edges of the strokes
            ++inked;
            for (int c = 0; c < 3; ++c) {
                const int value = static_cast<int>(((pixel >> (16 - 8 * c)) & 0xffu) * 255 / alpha);
                if (std::abs(value - tint[c]) > 24) {
                    ++offTint;
                    break;
                }
            }
        }
    }
    cairo_surface_destroy(surface);
    EXPECT_GT(inked, 10) << "the caption is drawn";
    EXPECT_EQ(offTint, 0) << "of " << inked;
}

// Whether the window's page is drawn while it loads is the engine's to decide: the shell hands it
// the option as the engine's own setting. Either way the page is on the screen once it has loaded,
// also when the window comes on screen only after that (a window opened hidden, then shown).
TEST_F(InAppBrowserTest, SuppressedIncrementalRenderingIsTheEnginesSettingAndTheLoadedPageIsDrawn) {
    server_->serve("/red.html", R"(<!DOCTYPE html><html><head><title>Red</title>
<style>html, body { margin: 0; height: 100%; background: rgb(255, 0, 0); }</style></head>
<body><img src="/held.png"></body></html>)");
    const struct {
        const char* name;
        std::string options;
        bool suppressed;
        bool hidden;
    } cases[] = {
        {"incremental", "", false, false},
        {"suppressed", "suppressesincrementalrendering=yes", true, false},
        {"suppressed, shown once loaded", "suppressesincrementalrendering=yes,hidden=yes", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server_->hold("/held.png");
        const auto asked = server_->requests().size();
        open(url("/red.html"), "_blank", c.options);
        ASSERT_TRUE(e2e::waitFor([&] {
            const auto& requests = server_->requests();
            return std::find(requests.begin() + static_cast<long>(asked), requests.end(), "/held.png") != requests.end();
        })) << "the page asks for its image";
        auto window = plugin()->inAppBrowserViewController();
        ASSERT_TRUE(window);
        auto& webView = *window->webView();
        GtkWidget* page = GTK_WIDGET(std::dynamic_pointer_cast<platform::WebKitGtkBackend>(webView.backend())->webKitView());
        bool engineSuppresses = false;
        WebKitFeatureList* features = webkit_settings_get_all_features();
        for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
            WebKitFeature* feature = webkit_feature_list_get(features, i);
            if (std::string_view(webkit_feature_get_identifier(feature)) == "SuppressesIncrementalRendering")
                engineSuppresses = webkit_settings_get_feature_enabled(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(page)),
                                                                       feature) != FALSE;
        }
        webkit_feature_list_unref(features);
        EXPECT_EQ(engineSuppresses, c.suppressed);

        server_->release("/held.png");
        ASSERT_TRUE(heard("loadstop"));
        if (c.hidden) {
            EXPECT_FALSE(presented());
            app().evaluate("iabCall('show', [])");
        }
        EXPECT_TRUE(e2e::waitFor([&] { return presented(); }));
        std::string seen;
        EXPECT_TRUE(e2e::waitFor([&] { return (seen = pixelOnScreen(page)) == "255,0,0"; })) << "drawn once loaded: " << seen;
        app().evaluate("iabCall('close', [])");
        ASSERT_TRUE(e2e::waitFor([&] { return !plugin()->inAppBrowserViewController(); }));
    }
}

// Last: it moves the game's web view off the start page, and brings it back.
TEST_F(InAppBrowserTest, TheSelfTargetLoadsInTheGamesWebView) {
    const auto start = app().engine()->URL();
    ASSERT_TRUE(start);
    open(url("/self.html"), "_self");
    EXPECT_TRUE(app().waitForPage("document.title === 'Self'"));
    EXPECT_EQ(app().engine()->URL()->absoluteString(), url("/self.html"));

    static_cast<void>(app().engine()->loadRequest(platform::UrlRequest(*start)));
    EXPECT_TRUE(app().waitForPage("window.ready"));
}

// A burst of injections on either kind of the game's web view, each kind in an app of its own: the
// game injects, in the turn its open hears the window's loadstop, 20 style files, 20 script files and
// 20 pieces of script code, and every answer comes, once.
class InAppBrowserBurstTest : public ::testing::TestWithParam<const char*> {};

TEST_P(InAppBrowserBurstTest, EveryInjectionOfABurstIsAnsweredOnce) {
    if (auto why = e2e::whyNoEngine(); !why.empty()) GTEST_SKIP() << why;
    e2e::Watchdog watchdog(std::chrono::seconds(180));
    e2e::LoopbackServer server;
    ASSERT_NE(server.port(), 0) << "the loopback server could not listen";
    constexpr int kRounds = 20;
    server.serve("/page.html", "<!DOCTYPE html><html><head><title>Burst</title></head><body><p>burst</p></body></html>");
    for (int i = 0; i < kRounds; ++i) {
        server.serve("/" + std::to_string(i) + ".css", "p { margin: " + std::to_string(i) + "px; }",
                     {{"Content-Type", "text/css"}});
        server.serve("/" + std::to_string(i) + ".js", "window.scripts = (window.scripts || 0) + 1;",
                     {{"Content-Type", "text/javascript"}});
    }
    e2e::App app(GetParam(), [](AppHarness& harness) {
        harness.registerClass<BRSInAppBrowser>(BRSInAppBrowser::kClassName)
            .feature("InAppBrowser", BRSInAppBrowser::kClassName);
    });
    platform::GtkDisplay::start();
    struct StopDisplay {
        ~StopDisplay() { platform::GtkDisplay::stop(); }
    } stopDisplay;
    ASSERT_TRUE(app.waitForPage("window.ready")) << "deviceready did not fire";

    // answers[name]: the messages its callback received.
    app.evaluate(R"((function (page, base, rounds) {
  window.burst = { answers: {}, sent: 0 };
  function inject(name, action, source) {
    burst.answers[name] = [];
    var keep = function (m) { burst.answers[name].push(m); };
    brisel.exec(keep, keep, 'InAppBrowser', action, [source]);
    burst.sent++;
  }
  brisel.exec(function (e) {
    if (!e || e.type !== 'loadstop' || burst.sent) return;
    for (var i = 0; i < rounds; i++) {
      inject('style' + i, 'injectStyleFile', base + i + '.css');
      inject('script' + i, 'injectScriptFile', base + i + '.js');
      inject('code' + i, 'injectScriptCode', i + ' * 2');
    }
  }, null, 'InAppBrowser', 'open', [page, '_blank', '']);
  return 0;
})()" + Json(server.url("/page.html")).dump() + ", " + Json(server.url("/")).dump() + ", " +
                 std::to_string(kRounds) + ")");
    const std::string answered =
        "Object.keys(burst.answers).filter(function (k) { return burst.answers[k].length; }).length";
    ASSERT_TRUE(app.waitForPage(answered + " === " + std::to_string(3 * kRounds)))
        << app.evaluate("burst.answers").value_or(Json()).dump();

    // One more answer, which comes after any second answer of the burst would have.
    app.evaluate("(function () { burst.last = []; brisel.exec(function (m) { burst.last.push(m); }, null, "
                 "'InAppBrowser', 'injectScriptCode', ['\"last\"']); return 0; })()");
    ASSERT_TRUE(app.waitForPage("burst.last.length"));
    const Json answers = app.evaluate("burst.answers").value_or(Json());
    for (int i = 0; i < kRounds; ++i) {
        const std::string n = std::to_string(i);
        EXPECT_EQ(answers["style" + n], Json::array({Json::array()})) << n;
        EXPECT_EQ(answers["script" + n], Json::array({Json::array()})) << n;
        EXPECT_EQ(answers["code" + n], Json::array({Json::array({2 * i})})) << n;
    }
    const auto plugin =
        std::dynamic_pointer_cast<BRSInAppBrowser>(app.harness().viewController()->getCommandInstance("InAppBrowser"));
    ASSERT_TRUE(plugin && plugin->inAppBrowserViewController());
    EXPECT_EQ(plugin->inAppBrowserViewController()->webView()->stringByEvaluatingJavaScriptFromString("window.scripts"),
              std::to_string(kRounds));
    app.evaluate("(function () { brisel.exec(null, null, 'InAppBrowser', 'close', []); return 0; })()");
    EXPECT_TRUE(e2e::waitFor([&] { return !plugin->inAppBrowserViewController(); }));
}

INSTANTIATE_TEST_SUITE_P(BothKinds, InAppBrowserBurstTest, ::testing::Values(kOlderEngine, "BRSWKWebViewEngine"),
                         [](const ::testing::TestParamInfo<const char*>& kind) {
                             return std::string(kind.param) == kOlderEngine ? "Older" : "Newer";
                         });

}  // namespace
