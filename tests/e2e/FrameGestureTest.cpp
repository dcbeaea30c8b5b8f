// Clicks on the app's real window whose handlers move a frame or the page to an address that is
// only an allowed intent: the page's move is handed to the system, the frame's never. Between the
// clicks the test runs no script of its own in the page: the engine counts a script of the app's as
// the user's action in the page, which would change how the frame's move is told.
#include <gtk/gtk.h>

#include <memory>

#include "platform/web-gtk/GtkDisplay.h"
#include "platform/web-gtk/WebKitGtkBackend.h"
#include "platform/web/LegacyWebView.h"
#include "tests/e2e/E2eApp.h"

namespace {

// A frame over the top left corner and, below it, a box of the page; each moves on a click.
const char* const kPage = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"></head><body style="margin: 0">
<iframe src="frame.html" style="position: absolute; left: 0; top: 0; width: 200px; height: 200px; border: 0"></iframe>
<div style="position: absolute; left: 0; top: 250px; width: 200px; height: 200px"
  onclick="location.href = 'http://127.0.0.1:8765/page'"></div>
</body></html>
)";

const char* const kFrame = R"(<!DOCTYPE html>
<html><body style="margin: 0; height: 100vh"
  onclick="location.href = 'http://127.0.0.1:8765/frame'"></body></html>
)";

const char* const kConfig = R"(<?xml version='1.0' encoding='utf-8'?>
<widget id="org.example.brisel.frames" version="1.0.0">
    <content src="index.html" />
    <allow-intent href="http://127.0.0.1:8765/*" />
    <feature name="IntentAndNavigationFilter">
        <param name="ios-package" value="BRSIntentAndNavigationFilter" />
        <param name="onload" value="true" />
    </feature>
</widget>
)";

TEST(FrameGestureTest, AMoveAClickStartsInAFrameIsTheFramesOwn) {
    if (auto why = e2e::whyNoEngine(); !why.empty()) GTEST_SKIP() << why;
    e2e::Watchdog watchdog;
    AppHarness app;
    app.configText(kConfig).www("index.html", kPage).www("frame.html", kFrame).beforeLaunch([] {
        platform::setClock(nullptr);
        platform::installWebKitGtkBackend();
    });
    app.launch();
    platform::GtkDisplay::start();
    auto webView = std::dynamic_pointer_cast<platform::LegacyWebView>(app.viewController()->webViewEngine()->engineWebView());
    ASSERT_TRUE(webView);
    ASSERT_TRUE(e2e::waitFor([&] {
        return webView->stringByEvaluatingJavaScriptFromString(
                   "String(!!(frames[0] && frames[0].document.body && frames[0].document.body.onclick))") == "true";
    }));
    platform::GtkDisplay::sync();
    GtkWidget* widget = std::dynamic_pointer_cast<platform::WebKitGtkBackend>(webView->backend())->widget();
    ASSERT_TRUE(e2e::waitFor([&] { return gtk_widget_get_mapped(widget); }));
    auto recorder = std::make_shared<e2e::DecisionRecorder>(webView->delegate());
    webView->setDelegate(recorder);

    // A click as the window system's would come, at (x, y) of the web view: the press and release
    // go into GDK's queue together, and the engine hands them to the page in order.
    auto click = [&](double x, double y) {
        for (const GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
            GdkEvent* event = gdk_event_new(type);
            event->button.time = static_cast<guint32>(g_get_monotonic_time() / 1000);
            event->button.x = x;
            event->button.y = y;
            event->button.button = GDK_BUTTON_PRIMARY;
            event->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(widget)));
            gdk_event_set_device(event, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
            gdk_display_put_event(gdk_display_get_default(), event);
            gdk_event_free(event);
        }
    };
    auto opened = [&] {
        std::vector<std::string> urls;
        for (const auto& url : app.device().openedUrls()) urls.push_back(url.absoluteString());
        return urls;
    };

    // The frame's move is decided (refused, as a frame's) before the page is clicked.
    const std::string frameMove = "http://127.0.0.1:8765/frame";
    click(40, 60);  // in the frame
    ASSERT_TRUE(e2e::waitFor([&] { return recorder->decisionFor(frameMove) != nullptr; }))
        << "the frame heard no click";
    EXPECT_FALSE(recorder->decisionFor(frameMove)->mainFrame) << "told as the page's";
    EXPECT_EQ(recorder->decisionFor(frameMove)->allowed, false);
    EXPECT_EQ(opened(), std::vector<std::string>{});
    click(40, 300);  // on the page
    EXPECT_TRUE(e2e::waitFor([&] { return !opened().empty(); }));
    EXPECT_EQ(opened(), std::vector<std::string>{"http://127.0.0.1:8765/page"});
    const auto* pageMove = recorder->decisionFor("http://127.0.0.1:8765/page");
    ASSERT_TRUE(pageMove);
    EXPECT_TRUE(pageMove->mainFrame);
    platform::GtkDisplay::stop();
}

}  // namespace
