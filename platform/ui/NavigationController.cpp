/*
 * Implements a navigation container that holds only its root controller. setRoot records the root,
 * and loadView makes a screen-sized view with the root's view filling it. Appearance events and
 * status-bar questions are forwarded to the top controller, with the base class answering when
 * there is none.
 */
#include "platform/ui/NavigationController.h"

#include "platform/ui/Screen.h"

namespace platform {

void NavigationController::setRoot(std::shared_ptr<ViewController> root) {
    controllers_.clear();
    if (!root) return;
    // shared_from_this needs this controller to be held by a shared_ptr already, as withRoot
    // ensures; a null root leaves the stack empty.
    root->setParentViewController(shared_from_this());
    controllers_.push_back(std::move(root));
}

void NavigationController::loadView() {
    auto view = std::make_shared<View>(Screen::main().bounds());
    setView(view);
    // Without a root, the view stays empty.
    if (auto top = topViewController()) {
        auto content = top->view();
        content->setFrame(view->bounds());
        // Flexible width and height keep the root's view filling the container when its size
        // changes.
        content->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
        view->addSubview(content);
    }
}

void NavigationController::viewWillAppear(bool animated) {
    if (auto top = topViewController()) top->viewWillAppear(animated);
}

void NavigationController::viewDidAppear(bool animated) {
    if (auto top = topViewController()) top->viewDidAppear(animated);
}

void NavigationController::viewWillDisappear(bool animated) {
    if (auto top = topViewController()) top->viewWillDisappear(animated);
}

void NavigationController::viewDidDisappear(bool animated) {
    if (auto top = topViewController()) top->viewDidDisappear(animated);
}

bool NavigationController::prefersStatusBarHidden() {
    auto top = topViewController();
    // With an empty stack, the base class's answer is used.
    return top ? top->statusBarHiddenAnswer() : ViewController::prefersStatusBarHidden();
}

int NavigationController::preferredStatusBarStyle() {
    auto top = topViewController();
    return top ? top->statusBarStyleAnswer() : ViewController::preferredStatusBarStyle();
}

}  // namespace platform
