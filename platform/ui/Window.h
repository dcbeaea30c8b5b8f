#pragma once

#include <memory>

#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

namespace platform {

// A top-level view. The application keeps every window that has been made key and visible.
class Window : public View {
public:
    using View::View;
    ~Window() override;

    std::shared_ptr<ViewController> rootViewController() const { return rootViewController_; }
    // Puts the controller's view (loading it) into the window, sized to the window, in place of
    // the previous root's view. A window that is already visible also sends the appearance events.
    void setRootViewController(std::shared_ptr<ViewController> controller);

    // Makes this the key window and shows it: loads the root controller's view (its viewDidLoad
    // runs), then viewWillAppear, a layout pass and viewDidAppear (not animated).
    void makeKeyAndVisible();
    bool isKeyWindow() const;
    // Hides the window: the application lets go of it, and when it was key the last other window
    // still shown becomes key. A later makeKeyAndVisible shows it again.
    void resignKeyAndHide();
    bool isVisible() const { return visible_; }

    // The top of the window's presentation stack: the root, or the last controller presented above it.
    std::shared_ptr<ViewController> topViewController() const;

    // Lays out every view of the window that needs it (the run loop calls it after setNeedsLayout).
    void scheduleLayout();

private:
    void installRootView();

    std::shared_ptr<ViewController> rootViewController_;
    bool visible_ = false;
    bool layoutScheduled_ = false;
};

}  // namespace platform
