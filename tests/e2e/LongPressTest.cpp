// Presses on the app's real window, with the preference that keeps long presses from the page.
#include <cmath>

#include <gtk/gtk.h>

#include "platform/ui/GestureRecognizer.h"
#include "platform/web-gtk/GtkDisplay.h"
#include "platform/web-gtk/WebKitGtkBackend.h"
#include "platform/web/LegacyWebView.h"
#include "tests/e2e/E2eApp.h"

namespace {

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

    // Hands the web view an event as the window system's would come, at once (so that no timer of
    // the gate can run between two events of a gesture): a button press or release, or a move
    // with the first button down.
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
        gtk_main_do_event(event);
        gdk_event_free(event);
    }
    // Holds the press just made for as long as `recognizer` asks: waits for a GLib timeout of
    // that duration, which fires only after the gate's own timer for the press (made first, with
    // the same duration, on the same main context).
    static void holdFor(const platform::LongPressGestureRecognizer& recognizer) {
        bool held = false;
        g_timeout_add(static_cast<guint>(std::lround(recognizer.minimumPressDuration() * 1000.0)),
                      [](gpointer data) -> gboolean {
                          *static_cast<bool*>(data) = true;
                          return G_SOURCE_REMOVE;
                      },
                      &held);
        EXPECT_TRUE(e2e::waitFor([&] { return held; }));
    }
    // The recogniser in charge of the page's presses (the first enabled one of its content).
    std::shared_ptr<platform::LongPressGestureRecognizer> recognizer() const {
        for (const auto& installed : webView_->scrollView()->subviews().front()->gestureRecognizers()) {
            auto longPress = std::dynamic_pointer_cast<platform::LongPressGestureRecognizer>(installed);
            if (longPress && longPress->isEnabled()) return longPress;
        }
        return nullptr;
    }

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
    // A press of `button` released at once.
    std::string click(guint button) {
        return heard([&] {
            post(GDK_BUTTON_PRESS, button);
            post(GDK_BUTTON_RELEASE, button);
        });
    }
    // A left press held for the duration of the recogniser in charge.
    std::string longPress() {
        auto inCharge = recognizer();
        EXPECT_TRUE(inCharge);
        if (!inCharge) return "no recogniser";
        return heard([&] {
            post(GDK_BUTTON_PRESS, GDK_BUTTON_PRIMARY);
            holdFor(*inCharge);
            post(GDK_BUTTON_RELEASE, GDK_BUTTON_PRIMARY);
        });
    }

    AppHarness app_;
    std::unique_ptr<e2e::Watchdog> watchdog_;
    std::shared_ptr<platform::LegacyWebView> webView_;
    GtkWidget* widget_ = nullptr;
};

TEST_F(LongPressTest, LongPressesAndRightClicksStayAwayFromThePageWhileARecogniserWatches) {
    EXPECT_EQ(click(GDK_BUTTON_PRIMARY), "mousedown0 mouseup0 click0") << "a short press is a click";
    EXPECT_EQ(longPress(), "");
    EXPECT_EQ(click(GDK_BUTTON_SECONDARY), "") << "no context menu either";
    EXPECT_EQ(heard([&] {
                  post(GDK_BUTTON_PRESS, GDK_BUTTON_PRIMARY);
                  post(GDK_BUTTON_RELEASE, GDK_BUTTON_PRIMARY);
                  post(GDK_BUTTON_PRESS, GDK_BUTTON_PRIMARY);
                  post(GDK_2BUTTON_PRESS, GDK_BUTTON_PRIMARY);
                  post(GDK_BUTTON_RELEASE, GDK_BUTTON_PRIMARY);
              }),
              "mousedown0 mouseup0 click0 mousedown0 mouseup0 click0 dblclick0");
    const auto shells = recognizer();
    ASSERT_TRUE(shells);
    EXPECT_EQ(heard([&] {
                  post(GDK_BUTTON_PRESS, GDK_BUTTON_PRIMARY);
                  post(GDK_MOTION_NOTIFY, 0, 300, 60);  // further than the recogniser allows
                  holdFor(*shells);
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
    EXPECT_EQ(longPress(), "");
    EXPECT_EQ(recognised, 1);

    // With no recogniser enabled, a press held as long as the shell's recogniser asks is the page's.
    counting->setEnabled(false);
    EXPECT_EQ(heard([&] {
                  post(GDK_BUTTON_PRESS, GDK_BUTTON_PRIMARY);
                  holdFor(*shells);
                  post(GDK_BUTTON_RELEASE, GDK_BUTTON_PRIMARY);
              }),
              "mousedown0 mouseup0 click0");
    EXPECT_EQ(recognised, 1);
}

}  // namespace
