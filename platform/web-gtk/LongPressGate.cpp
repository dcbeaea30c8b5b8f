/*
 * Keeps a press on the engine's web view widget away from the page until it is known to be short
 * or long. GTK's button, motion and context-menu signals go through Signals to the gate. press_
 * follows one left press from Held to Recognised (the timer fired) or Passing (it moved too far),
 * and back to None on release. held_ keeps copies of the held presses until replay() sends them to
 * the widget again or forget() frees them. A handler that returns true ends the signal's emission,
 * so the engine never sees that event.
 */
#include "platform/web-gtk/LongPressGate.h"

#include <algorithm>
#include <cmath>

#include <gtk/gtk.h>

#include "platform/core/RunLoop.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/View.h"

namespace platform {

struct LongPressGate::Signals {
    static gboolean pressed(GtkWidget*, GdkEvent* event, gpointer gate) {
        return static_cast<LongPressGate*>(gate)->buttonPressed(event);
    }
    static gboolean released(GtkWidget*, GdkEvent* event, gpointer gate) {
        return static_cast<LongPressGate*>(gate)->buttonReleased(event);
    }
    static gboolean moved(GtkWidget*, GdkEvent* event, gpointer gate) {
        return static_cast<LongPressGate*>(gate)->pointerMoved(event);
    }
    static gboolean contextMenu(GtkWidget*, gpointer, GdkEvent*, gpointer, gpointer gate) {
        return static_cast<LongPressGate*>(gate)->contextMenu();
    }
    // Returning G_SOURCE_REMOVE removes the source itself, so timer_ is cleared first and
    // stopTimer never removes it a second time.
    static gboolean held(gpointer gate) {
        auto* self = static_cast<LongPressGate*>(gate);
        self->timer_ = 0;
        self->recognise();
        return G_SOURCE_REMOVE;
    }
};

LongPressGate::LongPressGate(GtkWidget* widget, Finder finder) : widget_(widget), finder_(std::move(finder)) {
    // Before the engine's own handlers, which run last.
    g_signal_connect(widget_, "button-press-event", G_CALLBACK(Signals::pressed), this);
    g_signal_connect(widget_, "button-release-event", G_CALLBACK(Signals::released), this);
    g_signal_connect(widget_, "motion-notify-event", G_CALLBACK(Signals::moved), this);
    g_signal_connect(widget_, "context-menu", G_CALLBACK(Signals::contextMenu), this);
}

LongPressGate::~LongPressGate() {
    stopTimer();
    forget();
    // Disconnecting by data removes all four handlers, so no signal reaches this gate once it is
    // gone.
    g_signal_handlers_disconnect_by_data(widget_, this);
}

std::shared_ptr<LongPressGestureRecognizer> LongPressGate::recognizerOf(const View& webView) {
    for (const auto& subview : webView.subviews()) {
        // Only the first scroll view is searched: with no content view or no enabled long press
        // there, the result is nullptr, whatever later subviews hold.
        if (!std::dynamic_pointer_cast<ScrollView>(subview)) continue;
        if (subview->subviews().empty()) return nullptr;
        for (const auto& recognizer : subview->subviews().front()->gestureRecognizers()) {
            auto longPress = std::dynamic_pointer_cast<LongPressGestureRecognizer>(recognizer);
            if (longPress && longPress->isEnabled()) return longPress;
        }
        return nullptr;
    }
    return nullptr;
}

bool LongPressGate::buttonPressed(GdkEvent* event) {
    // gtk_widget_event in replay() emits these signals on the same widget again; while replaying_
    // is set, each event goes through to the engine.
    if (replaying_) return false;
    switch (press_) {
    case Press::Recognised: return true;
    case Press::Passing: return false;
    case Press::Held:
        // The second press of a double click, while its first is held.
        if (event->button.button == GDK_BUTTON_PRIMARY) held_.push_back(gdk_event_copy(event));
        return event->button.button == GDK_BUTTON_PRIMARY;
    case Press::None: break;
    }
    auto recogniser = finder_();
    if (!recogniser) return false;
    // A right click is swallowed whole: swallowRelease_ makes buttonReleased swallow its release
    // as well.
    if (gdk_event_triggers_context_menu(event)) {
        swallowRelease_ = true;
        return true;
    }
    // Only a single left press starts a hold; a double-click press with no press held passes.
    if (event->button.button != GDK_BUTTON_PRIMARY || event->type != GDK_BUTTON_PRESS) return false;
    press_ = Press::Held;
    held_.push_back(gdk_event_copy(event));
    originX_ = event->button.x;
    originY_ = event->button.y;
    allowableMovement_ = recogniser->allowableMovement();
    recogniser_ = recogniser;
    // The duration is in seconds: 0.5 becomes a 500 ms timeout, and a negative one becomes 0.
    const double ms = std::max(0.0, recogniser->minimumPressDuration() * 1000.0);
    timer_ = g_timeout_add(static_cast<guint>(std::lround(ms)), Signals::held, this);
    return true;
}

bool LongPressGate::buttonReleased(GdkEvent* event) {
    if (replaying_) return false;
    const bool primary = event->button.button == GDK_BUTTON_PRIMARY;
    // A release of another button only ever ends a swallowed right click, and clears the mark so
    // the next release passes.
    if (!primary) {
        const bool swallow = swallowRelease_;
        swallowRelease_ = false;
        return swallow;
    }
    const Press press = press_;
    // Cleared before the switch, so every left release ends the gesture, whatever its state.
    press_ = Press::None;
    switch (press) {
    case Press::Held:  // short: the page gets the click after all, this release after the press
        stopTimer();
        replay();
        return false;
    case Press::Recognised: return true;
    case Press::Passing:
    case Press::None: return false;
    }
    return false;
}

bool LongPressGate::pointerMoved(GdkEvent* event) {
    if (replaying_) return false;
    switch (press_) {
    case Press::Recognised: return true;
    case Press::Held:
        // Straight-line distance: from (10, 10) to (13, 14) is 5, still held when the allowable
        // movement is 10.
        if (std::hypot(event->motion.x - originX_, event->motion.y - originY_) <= allowableMovement_) return true;
        // Moved too far for a long press: a drag the page follows from its start.
        stopTimer();
        // Passing lets later moves and presses through until the release.
        press_ = Press::Passing;
        replay();
        return false;
    case Press::Passing:
    case Press::None: return false;
    }
    return false;
}

// The menu is swallowed while any press is in progress, or whenever a recogniser is in charge.
bool LongPressGate::contextMenu() { return press_ != Press::None || finder_() != nullptr; }

void LongPressGate::recognise() {
    // recognise() only acts on a press that is still held.
    if (press_ != Press::Held) return;
    press_ = Press::Recognised;
    // The held press is dropped, so it never reaches the page.
    forget();
    // The action runs on a later turn, and only if the recogniser still exists.
    RunLoop::main().post([recogniser = recogniser_] {
        if (auto alive = recogniser.lock()) alive->recognize();
    });
}

void LongPressGate::replay() {
    // Taken out before any event is sent, so the resent events cannot add to the list being
    // walked.
    auto events = std::move(held_);
    held_.clear();
    replaying_ = true;
    for (std::size_t i = 0; i < events.size(); ++i) {
        // The engine takes a press followed by its double- or triple-click press as that one
        // press: it looks ahead in GDK's queue, where held presses no longer are.
        const bool followed = i + 1 < events.size() && (events[i + 1]->type == GDK_2BUTTON_PRESS ||
                                                        events[i + 1]->type == GDK_3BUTTON_PRESS);
        if (events[i]->type == GDK_BUTTON_PRESS && followed) continue;
        gtk_widget_event(widget_, events[i]);
    }
    // The copies are freed only once every event has been sent.
    for (GdkEvent* event : events) gdk_event_free(event);
    replaying_ = false;
}

void LongPressGate::forget() {
    for (GdkEvent* event : held_) gdk_event_free(event);
    held_.clear();
}

void LongPressGate::stopTimer() {
    if (timer_) g_source_remove(timer_);
    timer_ = 0;
}

}  // namespace platform
