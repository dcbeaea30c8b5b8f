// Presses on the app's real window, with the preference that keeps long presses from the page.
#include <gtk/gtk.h>

#include "platform/ui/GestureRecognizer.h"
#include "platform/web-gtk/GtkDisplay.h"
#include "platform/web-gtk/WebKitGtkBackend.h"
#include "platform/web/LegacyWebView.h"
#include "tests/e2e/E2eApp.h"

namespace {

using namespace std::chrono_literals;

const char* const kPage = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><style>body { margin: 0; height: 100vh; }</style></head><body>
<script>
  window.events = [];
  window.marks = 0;
  ['mousedown', 'mouseup', 'click', 'dblclick', 'contextmenu'].forEach(function (type) {
    document.addEventListener(type, function (e) {
      if (e.button === 1) { if (type === 'mouseup') marks++; } else events.push(type + e.button);
    });
  });
</script>
</body></html>
)";

class LongPressTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto why = e2e::whyNoEngine(); !why.empty()) GTEST_SKIP() << why;
        watchdog_ = std::make_unique<e2e::Watchdog>();
        app_.preference("SuppressesLongPressGesture", "true")
            .feature("LongPress", "BRSGestureHandler", true)
            .www("index.html", kPage)
            .beforeLaunch([] {
                platform::setClock(nullptr);
                platform::installWebKitGtkBackend();
            });
        app_.launch();
        platform::GtkDisplay::start();
        auto engine = app_.viewController()->webViewEngine();
        webView_ = std::dynamic_pointer_cast<platform::LegacyWebView>(engine->engineWebView());
        ASSERT_TRUE(webView_);
        ASSERT_TRUE(e2e::waitFor([&] { return page("typeof window.events") == "object"; }));
        platform::GtkDisplay::sync();
        widget_ = std::dynamic_pointer_cast<platform::WebKitGtkBackend>(webView_->backend())->widget();
        ASSERT_TRUE(e2e::waitFor([&] { return gtk_widget_get_mapped(widget_); }));
    }
    void TearDown() override {
        platform::GtkDisplay::stop();
        watchdog_.reset();
    }

    std::string page(const std::string& script) { return webView_->stringByEvaluatingJavaScriptFromString(script); }

    // Puts an event for the web view into GDK's queue, as the window system's would come: a
    // button press or release, or a move with the first button down.
    void post(GdkEventType type, guint button, double x = 40, double y = 60) {
        GdkEvent* event = gdk_event_new(type);
        const auto time = static_cast<guint32>(g_get_monotonic_time() / 1000);
        if (type == GDK_MOTION_NOTIFY) {
            event->motion.time = time;
            event->motion.x = x;
            event->motion.y = y;
            event->motion.state = GDK_BUTTON1_MASK;
        } else {
            event->button.time = time;
            event->button.x = x;
            event->button.y = y;
            event->button.button = button;
        }
        event->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(widget_)));
        gdk_event_set_device(event, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
        if (type == GDK_MOTION_NOTIFY)
            gtk_main_do_event(event);  // GDK holds queued moves back for the window's next frame
        else
            gdk_display_put_event(gdk_display_get_default(), event);
        gdk_event_free(event);
    }
    static void pause(std::chrono::milliseconds time) { e2e::waitFor([] { return false; }, time); }

    // What the page heard of `gesture`: read once the page has heard a middle click after it (the
    // engine hands mouse events to the page in order, and no gate holds the middle button).
    std::string heard(const std::function<void()>& gesture) {
        page("window.events = []");
        const std::string marks = page("String(marks)");
        gesture();
        post(GDK_BUTTON_PRESS, GDK_BUTTON_MIDDLE);
        post(GDK_BUTTON_RELEASE, GDK_BUTTON_MIDDLE);
        EXPECT_TRUE(e2e::waitFor([&] { return page("String(marks)") != marks; })) << "the page heard no mark";
        return page("events.join(' ')");
    }
    // Presses `button` on the page for `hold`.
    std::string press(guint button, std::chrono::milliseconds hold) {
        return heard([&] {
            post(GDK_BUTTON_PRESS, button);
            pause(hold);
            post(GDK_BUTTON_RELEASE, button);
        });
    }

    AppHarness app_;
    std::unique_ptr<e2e::Watchdog> watchdog_;
    std::shared_ptr<platform::LegacyWebView> webView_;
    GtkWidget* widget_ = nullptr;
};

TEST_F(LongPressTest, LongPressesAndRightClicksStayAwayFromThePageWhileARecogniserWatches) {
    EXPECT_EQ(press(GDK_BUTTON_PRIMARY, 60ms), "mousedown0 mouseup0 click0") << "a short press is a click";
    EXPECT_EQ(press(GDK_BUTTON_PRIMARY, 800ms), "");
    EXPECT_EQ(press(GDK_BUTTON_SECONDARY, 60ms), "") << "no context menu either";
    EXPECT_EQ(heard([&] {
                  post(GDK_BUTTON_PRESS, GDK_BUTTON_PRIMARY);
                  post(GDK_BUTTON_RELEASE, GDK_BUTTON_PRIMARY);
                  post(GDK_BUTTON_PRESS, GDK_BUTTON_PRIMARY);
                  post(GDK_2BUTTON_PRESS, GDK_BUTTON_PRIMARY);
                  post(GDK_BUTTON_RELEASE, GDK_BUTTON_PRIMARY);
              }),
              "mousedown0 mouseup0 click0 mousedown0 mouseup0 click0 dblclick0");
    EXPECT_EQ(heard([&] {
                  post(GDK_BUTTON_PRESS, GDK_BUTTON_PRIMARY);
                  pause(50ms);
                  post(GDK_MOTION_NOTIFY, 0, 300, 60);  // further than the recogniser allows
                  pause(800ms);
                  post(GDK_BUTTON_RELEASE, GDK_BUTTON_PRIMARY, 300, 60);
              }),
              "mousedown0 mouseup0 click0")
        << "a drag is the page's";

    // The recogniser in charge decides the duration and gets the press.
    auto content = webView_->scrollView()->subviews().front();
    auto installed = content->gestureRecognizers();
    for (const auto& recognizer : installed) recognizer->setEnabled(false);
    int recognised = 0;
    auto counting = std::make_shared<platform::LongPressGestureRecognizer>(
        [&](platform::GestureRecognizer&) { ++recognised; });
    counting->setMinimumPressDuration(0.2);
    content->addGestureRecognizer(counting);
    EXPECT_EQ(press(GDK_BUTTON_PRIMARY, 500ms), "");
    EXPECT_EQ(recognised, 1);

    // With no recogniser enabled, a long press is the page's.
    counting->setEnabled(false);
    EXPECT_EQ(press(GDK_BUTTON_PRIMARY, 800ms), "mousedown0 mouseup0 click0");
    EXPECT_EQ(recognised, 1);
}

}  // namespace
