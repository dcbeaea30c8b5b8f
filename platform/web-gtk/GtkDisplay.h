#pragma once

#include <vector>

typedef struct _GtkWidget GtkWidget;

namespace platform {

class View;

// Shows the app on screen, with GTK, while everything else of the UI stays a model:
// - the key window is a real window at the screen's size showing the web view of its root view
//   controller (at the web view's frame in the window);
// - a presented view controller whose view holds a web view shows in a window of its own;
// - the other views of the model (coloured views, labels, buttons) are drawn in front of the web
//   views at their frames (GtkModelViews); a clicked button taps the model's (on the main run loop);
// - alert panels appear as real dialogs with their text fields and buttons; a clicked button taps
//   the panel's button (on the main run loop).
// The model is followed on the main run loop every few milliseconds. Closing the main window ends
// the app (the simulated device terminates). Needs an open display (openGtkDisplay). Main thread
// only; stopped by resetProcessState.
class GtkDisplay {
public:
    static void start();
    static void stop();
    static bool isRunning();
    // One pass: brings the windows in line with the model now.
    static void sync();
    // The widgets that draw a model view (background first), none when it is not drawn.
    static std::vector<GtkWidget*> widgetsForView(const View& view);
};

}  // namespace platform
