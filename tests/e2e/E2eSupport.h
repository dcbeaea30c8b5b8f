#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <vector>

#include <glib.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "platform/core/RunLoop.h"
#include "platform/web/LegacyWebViewDelegate.h"
#include "platform/web-gtk/GtkDisplay.h"
#include "platform/web-gtk/WebKitGtk.h"
#include "platform/web-gtk/WebKitGtkBackend.h"

namespace e2e {

// How long a test waits for an event of the engine by default: long enough for a busy machine with
// two cores (a wait ends as soon as its event comes), short enough for a run's time limit.
inline constexpr std::chrono::seconds kEventLimit{30};

// Why the real engine cannot run here, or "" when it can.
inline std::string whyNoEngine() {
    if (!platform::openGtkDisplay()) return "no display could be opened (set DISPLAY, or run through scripts/test)";
    return "";
}

// Ends the process with a failure when a test case takes longer than its bound, so a hung engine
// cannot use up the run's time. A GLib timeout: it fires while the run loop waits in GLib, which
// is where a hung engine leaves it.
class Watchdog {
public:
    explicit Watchdog(std::chrono::seconds limit = std::chrono::seconds(120)) {
        source_ = g_timeout_add_seconds(static_cast<guint>(limit.count()), &Watchdog::fire, nullptr);
    }
    ~Watchdog() { g_source_remove(source_); }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    static gboolean fire(gpointer) {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::fprintf(stderr, "watchdog: %s.%s did not end in time; the engine seems to hang\n",
                     test ? test->test_suite_name() : "?", test ? test->name() : "?");
        std::fflush(stderr);
        std::_Exit(1);
    }
    guint source_ = 0;
};

// Plays the user in front of the older web view's page panels: it looks for a panel on screen
// every few milliseconds and, once `when` holds (at once by default), answers it with `answer`
// (which may fill in a prompt's text field and gives the button: 0 "OK", 1 "Cancel"). A GLib
// timeout, so it answers while a synchronous evaluation waits too. Records each panel's message.
class PagePanelUser {
public:
    using Answer = std::function<int(const std::string& message, GtkEntry* field)>;

    explicit PagePanelUser(Answer answer, std::function<bool()> when = {})
        : answer_(std::move(answer)), when_(std::move(when)) {
        source_ = g_timeout_add(20, &PagePanelUser::look, this);
    }
    ~PagePanelUser() { g_source_remove(source_); }
    PagePanelUser(const PagePanelUser&) = delete;
    PagePanelUser& operator=(const PagePanelUser&) = delete;

    const std::vector<std::string>& messages() const { return messages_; }

private:
    static gboolean look(gpointer data) {
        auto* self = static_cast<PagePanelUser*>(data);
        if (self->when_ && !self->when_()) return G_SOURCE_CONTINUE;
        GList* windows = gtk_window_list_toplevels();
        GtkWidget* found = nullptr;
        for (GList* item = windows; item && !found; item = item->next) {
            auto* widget = GTK_WIDGET(item->data);
            if (GTK_IS_DIALOG(widget) && gtk_widget_get_visible(widget) &&
                std::string(gtk_widget_get_name(widget)) == platform::WebKitGtkBackend::kPagePanelName)
                found = widget;
        }
        g_list_free(windows);
        if (!found) return G_SOURCE_CONTINUE;
        std::string message;
        GtkEntry* field = nullptr;
        GList* children = gtk_container_get_children(GTK_CONTAINER(gtk_dialog_get_content_area(GTK_DIALOG(found))));
        for (GList* child = children; child; child = child->next) {
            if (GTK_IS_LABEL(child->data)) message = gtk_label_get_text(GTK_LABEL(child->data));
            if (GTK_IS_ENTRY(child->data)) field = GTK_ENTRY(child->data);
        }
        g_list_free(children);
        self->messages_.push_back(message);
        gtk_dialog_response(GTK_DIALOG(found), self->answer_(message, field));
        return G_SOURCE_CONTINUE;
    }

    Answer answer_;
    std::function<bool()> when_;
    guint source_ = 0;
    std::vector<std::string> messages_;
};

// Stands between the web view and the shell's delegate: records each navigation the shell decided
// on, as the backend asked it, and hands everything on unchanged.
class DecisionRecorder : public platform::LegacyWebViewDelegate {
public:
    explicit DecisionRecorder(std::shared_ptr<platform::LegacyWebViewDelegate> shell) : shell_(std::move(shell)) {}

    struct Decision {
        std::string url;
        bool mainFrame;  // the request names itself as its main document
        std::optional<bool> allowed;
    };
    std::vector<Decision> decisions;

    std::optional<bool> shouldStartLoadWithRequest(platform::LegacyWebView& webView,
                                                   const std::shared_ptr<const platform::UrlRequest>& request,
                                                   platform::LegacyNavigationType type) override {
        const auto allowed = shell_->shouldStartLoadWithRequest(webView, request, type);
        decisions.push_back({request->url ? request->url->absoluteString() : "",
                             request->url && request->mainDocumentUrl == request->url, allowed});
        return allowed;
    }
    void webViewDidStartLoad(platform::LegacyWebView& webView) override { shell_->webViewDidStartLoad(webView); }
    void webViewDidFinishLoad(platform::LegacyWebView& webView) override { shell_->webViewDidFinishLoad(webView); }
    void didFailLoadWithError(platform::LegacyWebView& webView, const platform::Error& error) override {
        shell_->didFailLoadWithError(webView, error);
    }

    const Decision* decisionFor(const std::string& url) const {
        for (const auto& decision : decisions)
            if (decision.url == url) return &decision;
        return nullptr;
    }

private:
    std::shared_ptr<platform::LegacyWebViewDelegate> shell_;
};

// Runs the main run loop until `done` holds; false when `limit` passed first.
inline bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = kEventLimit) {
    return platform::RunLoop::main().runUntil(done, limit);
}

// Waits until the run loop has run every task posted before this call (the engine's reports among
// them): with a script answered by the page just before, what the engine reported until that
// answer has then reached its listeners.
inline bool reportsDelivered() {
    auto reached = std::make_shared<bool>(false);
    platform::RunLoop::main().post([reached] { *reached = true; });
    return waitFor([reached] { return *reached; });
}

// Waits until the display has mapped the widget that `find` gives and GTK has laid it out at
// `expected` (a negative width or height is not compared): GTK lays widgets out on a later frame
// than the model's change. The widget is looked up again at each step: the display may make a
// screen's widgets anew while it settles.
inline ::testing::AssertionResult laidOutAt(const std::function<GtkWidget*()>& find, GdkRectangle expected) {
    GtkAllocation box{-1, -1, -1, -1};
    bool mapped = false;
    const bool laidOut = waitFor([&] {
        platform::GtkDisplay::sync();
        GtkWidget* widget = find();
        mapped = widget && gtk_widget_get_mapped(widget);
        if (!mapped) return false;
        gtk_widget_get_allocation(widget, &box);
        return box.x == expected.x && box.y == expected.y && (expected.width < 0 || box.width == expected.width) &&
               (expected.height < 0 || box.height == expected.height);
    });
    if (laidOut) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "laid out at " << box.x << "," << box.y << " " << box.width << "x"
                                         << box.height << ", expected " << expected.x << "," << expected.y << " "
                                         << expected.width << "x" << expected.height
                                         << (mapped ? "" : " (not mapped)");
}
inline ::testing::AssertionResult laidOutAt(GtkWidget* widget, GdkRectangle expected) {
    return laidOutAt([widget] { return widget; }, expected);
}

}  // namespace e2e
