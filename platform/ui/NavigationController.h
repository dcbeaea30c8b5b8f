#pragma once

#include <memory>
#include <vector>

#include "platform/ui/ViewController.h"

namespace platform {

// A container that shows the top of a stack of controllers, here only its root, filling its own
// view; with its navigation bar hidden the root's view is all it shows. Appearance events and the
// status-bar questions go on to the controller it shows. Main thread only.
class NavigationController : public ViewController {
public:
    // initWithRootViewController:
    static std::shared_ptr<NavigationController> withRoot(std::shared_ptr<ViewController> root) {
        auto made = std::make_shared<NavigationController>();
        made->setRoot(std::move(root));
        return made;
    }

    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return controllers_; }
    std::shared_ptr<ViewController> topViewController() const {
        return controllers_.empty() ? nullptr : controllers_.back();
    }
    bool isNavigationBarHidden() const { return navigationBarHidden_; }
    void setNavigationBarHidden(bool hidden) { navigationBarHidden_ = hidden; }

    // Puts the root's view into this controller's view (subclasses call it from a factory of
    // their own, before the view loads).
    void setRoot(std::shared_ptr<ViewController> root);

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    bool prefersStatusBarHidden() override;
    int preferredStatusBarStyle() override;

private:
    std::vector<std::shared_ptr<ViewController>> controllers_;
    bool navigationBarHidden_ = false;
};

}  // namespace platform
