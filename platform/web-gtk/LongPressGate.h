#pragma once

#include <functional>
#include <memory>
#include <vector>

typedef struct _GtkWidget GtkWidget;
typedef union _GdkEvent GdkEvent;

namespace platform {

class LongPressGestureRecognizer;
class View;

// Keeps long presses and right clicks away from a web view's page while a long-press recogniser
// of the model watches the page's content, as the platform's recogniser takes such presses:
// - a left press is held back until it proves short (released before the recogniser's minimum
//   duration, or moved further than its allowable movement); then it reaches the page after all,
//   with its double-click presses, as it came;
// - a press held for the minimum duration is the recogniser's: its action runs on the main run
//   loop, and the press, its moves and its release never reach the page;
// - right clicks and the engine's context menu (keyboard-opened too) never reach the page.
// With no enabled recogniser, every event passes unchanged. Touch events pass unchanged. Main
// thread only.
class LongPressGate {
public:
    using Finder = std::function<std::shared_ptr<LongPressGestureRecognizer>()>;

    // `widget`: the engine's web view widget; `finder` names the recogniser in charge, if any.
    LongPressGate(GtkWidget* widget, Finder finder);
    ~LongPressGate();
    LongPressGate(const LongPressGate&) = delete;
    LongPressGate& operator=(const LongPressGate&) = delete;

    // The first enabled long-press recogniser of a web view's content view (the first subview of
    // its scroll view), where the platform's web views take them; nullptr when there is none.
    static std::shared_ptr<LongPressGestureRecognizer> recognizerOf(const View& webView);

private:
    struct Signals;
    enum class Press { None, Held, Recognised, Passing };

    bool buttonPressed(GdkEvent* event);
    bool buttonReleased(GdkEvent* event);
    bool pointerMoved(GdkEvent* event);
    bool contextMenu();
    void recognise();
    // Gives the held events to the page, in order, and forgets them.
    void replay();
    void forget();
    void stopTimer();

    GtkWidget* widget_;
    Finder finder_;
    Press press_ = Press::None;
    std::vector<GdkEvent*> held_;  // the press and its double-click presses, copies
    double originX_ = 0;
    double originY_ = 0;
    double allowableMovement_ = 0;
    std::weak_ptr<LongPressGestureRecognizer> recogniser_;
    unsigned timer_ = 0;            // a GLib source, while a press is held
    bool swallowRelease_ = false;   // of a right click swallowed
    bool replaying_ = false;
};

}  // namespace platform
