/*
 * Runs a controller that loads its view on first use and links modal presentations into a chain:
 * presented_ holds the next controller strongly and presenting_ points back weakly. Presentation
 * and dismissal send their will-events at once. Their did-events, completion and (for dismissal)
 * the removal of the stack run in a block posted to the main run loop; beingPresented_ and
 * beingDismissed_ mark that gap. A dismissal asked during a presentation waits in
 * dismissalAfterPresentation_ until the presentation's block has finished. Layout passes, size
 * transitions and memory warnings go from a controller down its presented chain.
 */
#include "platform/ui/ViewController.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>
#include <utility>

#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace platform {
namespace {

// Gives the dynamic type's readable name for log messages, falling back to the mangled name when
// demangling fails; freeing a null result does nothing.
std::string className(const ViewController& controller) {
    const char* mangled = typeid(controller).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : mangled;
    std::free(demangled);
    return name;
}

}  // namespace

ViewController::~ViewController() = default;

std::shared_ptr<View> ViewController::view() {
    if (!view_) {
        loadView();
        // An overriding loadView that never calls setView still gets a screen-sized plain view, so
        // viewDidLoad always sees a loaded view.
        if (!view_) setView(std::make_shared<View>(Screen::main().bounds()));
        viewDidLoad();
    }
    return view_;
}

void ViewController::setView(std::shared_ptr<View> view) {
    // Clears the old view's back-link only while it still names this controller, so a view since
    // handed to another controller keeps its owner.
    if (view_ && view_->viewController_.lock().get() == this) view_->viewController_.reset();
    view_ = std::move(view);
    if (view_) view_->viewController_ = weak_from_this();
}

std::shared_ptr<Window> ViewController::viewWindow() const { return view_ ? view_->window() : nullptr; }

void ViewController::loadView() { setView(std::make_shared<View>(Screen::main().bounds())); }

void ViewController::setNeedsStatusBarAppearanceUpdate() { Application::shared().updateStatusBarAppearance(); }

bool ViewController::statusBarHiddenAnswer() {
    return prefersHiddenReplacement_ ? prefersHiddenReplacement_(*this) : prefersStatusBarHidden();
}

int ViewController::statusBarStyleAnswer() {
    return preferredStyleReplacement_ ? preferredStyleReplacement_(*this) : preferredStatusBarStyle();
}

void ViewController::replaceStatusBarQuestions(StatusBarHiddenQuestion prefersHidden,
                                               StatusBarStyleQuestion preferredStyle) {
    prefersHiddenReplacement_ = std::move(prefersHidden);
    preferredStyleReplacement_ = std::move(preferredStyle);
}

void ViewController::setAssociatedObject(const void* key, std::shared_ptr<void> value) {
    if (value) {
        associatedObjects_[key] = std::move(value);
    } else {
        associatedObjects_.erase(key);
    }
}

std::shared_ptr<void> ViewController::associatedObject(const void* key) const {
    const auto it = associatedObjects_.find(key);
    return it == associatedObjects_.end() ? nullptr : it->second;
}

std::shared_ptr<ViewController> ViewController::presentingViewController() const {
    // A controller shown inside a container has no presenter of its own, so the lookup climbs
    // parent_ links until one does.
    if (auto presenter = presenting_.lock()) return presenter;
    auto parent = parent_.lock();
    return parent ? parent->presentingViewController() : nullptr;
}

void ViewController::presentViewController(const std::shared_ptr<ViewController>& controller, bool animated,
                                           Completion completion) {
    if (!controller || controller.get() == this) return;
    if (presented_) {
        log(format("Warning: Attempt to present %@ on %@ which is already presenting %@", className(*controller),
                   className(*this), className(*presented_)));
        return;
    }
    // Counts as active when it is already in a presentation chain or its view sits in a window.
    if (controller->presentingViewController() || controller->viewWindow()) {
        log(format("Application tried to present modally an active controller %@.", className(*controller)));
        return;
    }
    // Captured in the posted block, so the presenter outlives the call until its did-disappear has
    // run.
    const auto self = shared_from_this();
    presented_ = controller;
    controller->presenting_ = self;
    controller->beingPresented_ = true;

    // The presented view covers the presenter's window (or the screen when there is none).
    const auto window = viewWindow();
    const auto presentedView = controller->view();
    presentedView->setFrame(window ? window->bounds() : Screen::main().bounds());
    presentedView->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    if (window) window->addSubview(presentedView);

    viewWillDisappear(animated);
    controller->viewWillAppear(animated);
    controller->runLayoutPass();
    // beingPresented_ is cleared before the waiting dismissal runs, so finishDismissal proceeds
    // instead of waiting again. std::exchange empties the slot first, so that dismissal can be
    // waited for only once.
    dispatchMainAsync([self, controller, animated, completion = std::move(completion)] {
        controller->viewDidAppear(animated);
        self->viewDidDisappear(animated);
        controller->beingPresented_ = false;
        Application::shared().updateStatusBarAppearance();
        if (completion) completion();
        if (auto dismissal = std::exchange(controller->dismissalAfterPresentation_, nullptr)) dismissal();
    });
}

void ViewController::dismissViewController(bool animated, Completion completion) {
    if (presented_) {
        finishDismissal(animated, std::move(completion));
    } else if (auto presenter = presentingViewController()) {
        presenter->finishDismissal(animated, std::move(completion));
    }
}

void ViewController::finishDismissal(bool animated, Completion completion) {
    const auto top = presented_;
    // With nothing presented, or a dismissal already running, the call returns and its completion
    // never runs.
    if (!top || top->beingDismissed_) return;
    if (top->beingPresented_) {
        // A second request while one is waiting is dropped together with its completion.
        if (top->dismissalAfterPresentation_) return;  // one is waiting already
        // Wait for the presentation: its did-appear events and completion come first.
        top->dismissalAfterPresentation_ = [self = shared_from_this(), animated,
                                            completion = std::move(completion)]() mutable {
            self->finishDismissal(animated, std::move(completion));
        };
        return;
    }
    top->beingDismissed_ = true;
    // Only the topmost controller gets the disappear events and only this one gets the appear
    // events; controllers in between get none. For example, with A presenting B presenting C, A's
    // dismissal sends C's will-disappear and A's will-appear.
    auto last = top;
    while (last->presented_) last = last->presented_;

    last->viewWillDisappear(animated);
    viewWillAppear(animated);
    const auto self = shared_from_this();
    dispatchMainAsync([self, top, last, animated, completion = std::move(completion)] {
        // Take down the whole stack above this controller, top first.
        for (auto c = top; c;) {
            if (c->view_) c->view_->removeFromSuperview();
            // next is taken before the links are cleared, since the reset drops the link the walk
            // follows.
            auto next = c->presented_;
            c->presented_.reset();
            c->presenting_.reset();
            c = next;
        }
        self->presented_.reset();
        last->viewDidDisappear(animated);
        self->viewDidAppear(animated);
        // top is kept alive by the capture, so the flag can be cleared after the chain is torn
        // down.
        top->beingDismissed_ = false;
        Application::shared().updateStatusBarAppearance();
        if (completion) completion();
    });
}

void ViewController::runLayoutPass() {
    // Before the view loads there is nothing to lay out, and the view is not loaded for it.
    if (!view_) return;
    view_->setNeedsLayout();
    view_->layoutIfNeeded();
}

void ViewController::transitionToSize(Size size, const TransitionCoordinator* coordinator) {
    viewWillTransitionToSize(size, coordinator);
    // This controller hears of the new size before the one it presents, down the whole chain.
    if (presented_) presented_->transitionToSize(size, coordinator);
}

void ViewController::deliverMemoryWarning() {
    // Holds the presented controller before the handler runs, so it is still alive and reached if
    // the handler changes presented_.
    const auto presented = presented_;
    didReceiveMemoryWarning();
    if (presented) presented->deliverMemoryWarning();
}

}  // namespace platform
