/*
 * Keeps a root controller whose view becomes the window's bottom subview once the window is shown.
 * Showing it, or changing the root while it is visible, sends not-animated will-appear, a layout
 * pass and did-appear, then asks the application to refresh the status bar. Key status and hiding
 * are reported to the Application. Layout requests are merged into one posted block per window.
 */
#include "platform/ui/Window.h"

#include "platform/core/RunLoop.h"
#include "platform/ui/Application.h"

namespace platform {

Window::~Window() = default;

void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
    // Setting the same root again sends no events.
    if (controller == rootViewController_) return;
    if (rootViewController_ && rootViewController_->isViewLoaded()) {
        // The view is already loaded here, so view() does not load it. It is removed only while
        // this window still holds it.
        auto oldView = rootViewController_->view();
        if (oldView->superview().get() == this) oldView->removeFromSuperview();
    }
    rootViewController_ = std::move(controller);
    // A hidden window takes the root's view when it is shown: that is when the view loads.
    if (!visible_ || !rootViewController_) return;
    installRootView();
    rootViewController_->viewWillAppear(false);
    layoutIfNeeded();
    rootViewController_->viewDidAppear(false);
    Application::shared().updateStatusBarAppearance();
}

void Window::installRootView() {
    const auto view = rootViewController_->view();
    view->setFrame(bounds());
    view->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    // Index 0 keeps the root's view below the window's other subviews; a view already in the
    // window is not inserted twice.
    if (view->superview().get() != this) insertSubviewAtIndex(view, 0);
    view->setNeedsLayout();
}

void Window::makeKeyAndVisible() {
    // The window becomes key even when it is already visible. One not held by a shared_ptr gets an
    // empty lock and is not reported.
    if (auto self = std::static_pointer_cast<Window>(weak_from_this().lock())) Application::shared().windowBecameKey(self);
    if (visible_) return;
    visible_ = true;
    setHidden(false);
    if (rootViewController_) {
        installRootView();
        rootViewController_->viewWillAppear(false);
    }
    layoutIfNeeded();
    if (rootViewController_) rootViewController_->viewDidAppear(false);
    Application::shared().updateStatusBarAppearance();
}

void Window::resignKeyAndHide() {
    if (!visible_) return;
    visible_ = false;
    setHidden(true);
    Application::shared().windowWasHidden(*this);
}

bool Window::isKeyWindow() const { return Application::shared().keyWindow().get() == this; }

std::shared_ptr<ViewController> Window::topViewController() const {
    auto top = rootViewController_;
    while (top && top->presentedViewController()) top = top->presentedViewController();
    return top;
}

void Window::scheduleLayout() {
    // One posted block per window. The flag is cleared before layout, so a request made during the
    // layout posts a new block; the weak capture skips a window destroyed in the meantime.
    if (!visible_ || layoutScheduled_) return;
    layoutScheduled_ = true;
    dispatchMainAsync([weak = weak_from_this()] {
        auto self = std::static_pointer_cast<Window>(weak.lock());
        if (!self) return;
        self->layoutScheduled_ = false;
        self->layoutIfNeeded();
    });
}

}  // namespace platform
