#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/ui/View.h"

namespace platform {

// What a size transition tells the controllers it passes through.
struct TransitionCoordinator {
    bool animated = false;
    double transitionDuration = 0;  // seconds
};

// Status bar text styles.
enum StatusBarStyle : int {
    StatusBarStyleDefault = 0,
    StatusBarStyleLightContent = 1,
};

// How a presented controller covers the screen, and how it comes and goes (the platform's numbers).
enum ModalPresentationStyle : int {
    ModalPresentationFullScreen = 0,
    ModalPresentationPageSheet = 1,
    ModalPresentationFormSheet = 2,
};
enum ModalTransitionStyle : int {
    ModalTransitionCoverVertical = 0,
    ModalTransitionFlipHorizontal = 1,
    ModalTransitionCrossDissolve = 2,
};

// Manages one view (loaded on first use) and takes part in presentation, appearance, layout,
// rotation and memory warnings. Subclasses override the virtuals and call the base first.
// Main thread only.
class ViewController : public std::enable_shared_from_this<ViewController> {
public:
    using Completion = std::function<void()>;

    ViewController() = default;
    virtual ~ViewController();
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    // The view, loaded on first use: loadView() then viewDidLoad() (once per controller).
    std::shared_ptr<View> view();
    bool isViewLoaded() const { return view_ != nullptr; }
    // Replaces the view (also the way loadView() provides one).
    void setView(std::shared_ptr<View> view);

    // The window whose tree holds this controller's view, if any.
    std::shared_ptr<Window> viewWindow() const;

    // Loading. The default loadView() makes a plain View with the main screen's bounds.
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewDidUnload() {}
    virtual void didReceiveMemoryWarning() {}

    // Appearance and layout events; called by the window when it becomes visible, by presentation
    // and dismissal, and by size changes of the device.
    virtual void viewWillAppear(bool /*animated*/) {}
    virtual void viewDidAppear(bool /*animated*/) {}
    virtual void viewWillDisappear(bool /*animated*/) {}
    virtual void viewDidDisappear(bool /*animated*/) {}
    virtual void viewWillLayoutSubviews() {}
    virtual void viewDidLayoutSubviews() {}
    // coordinator is null when there is none.
    virtual void viewWillTransitionToSize(Size /*size*/, const TransitionCoordinator* /*coordinator*/) {}

    // Orientation questions. Defaults: all but upside down, rotate, any orientation but upside down.
    virtual unsigned supportedInterfaceOrientations() { return InterfaceOrientationMaskAllButUpsideDown; }
    virtual bool shouldAutorotate() { return true; }
    virtual bool shouldAutorotateToInterfaceOrientation(int orientation) {
        return orientation != InterfaceOrientationPortraitUpsideDown;
    }

    // Status-bar questions; setNeedsStatusBarAppearanceUpdate asks the application to apply the
    // answers of the controller that decides the status bar (the top of the key window's stack).
    virtual bool prefersStatusBarHidden() { return false; }
    virtual int preferredStatusBarStyle() { return StatusBarStyleDefault; }
    void setNeedsStatusBarAppearanceUpdate();

    // What the platform asks when it applies the status-bar answers: the replacement installed by
    // replaceStatusBarQuestions when there is one, else the virtuals above. The platform lets a
    // category replace a class's methods; this stands in for that for the two status-bar questions.
    bool statusBarHiddenAnswer();
    int statusBarStyleAnswer();
    using StatusBarHiddenQuestion = std::function<bool(ViewController&)>;
    using StatusBarStyleQuestion = std::function<int(ViewController&)>;
    void replaceStatusBarQuestions(StatusBarHiddenQuestion prefersHidden, StatusBarStyleQuestion preferredStyle);

    // Associated objects: values that other code attaches to this controller under a key of its
    // own (held strongly, released with the controller). Setting nullptr removes the value.
    void setAssociatedObject(const void* key, std::shared_ptr<void> value);
    std::shared_ptr<void> associatedObject(const void* key) const;

    // The styles a presentation of this controller uses (kept; every style covers the window here).
    int modalPresentationStyle() const { return modalPresentationStyle_; }
    void setModalPresentationStyle(int style) { modalPresentationStyle_ = style; }
    int modalTransitionStyle() const { return modalTransitionStyle_; }
    void setModalTransitionStyle(int style) { modalTransitionStyle_ = style; }

    // Modal presentation. The presented controller's view covers the window; its appearance
    // events run at once (will...) and on a later turn of the main run loop (did...), followed by
    // the completion. Presenting while this controller already presents one (also while that
    // presentation or its dismissal is still running) fails: a warning is logged, nothing is
    // presented and the completion does not run; so does presenting a controller that is
    // already presented.
    void presentViewController(const std::shared_ptr<ViewController>& controller, bool animated,
                               Completion completion = {});
    // Dismisses the controller this one presents (with whatever that one presents in turn), or,
    // when it presents none, this controller from its presenter. With nothing to dismiss nothing
    // happens and the completion does not run. A dismissal asked while the presentation is still
    // running starts once it has finished (after its completion).
    virtual void dismissViewController(bool animated, Completion completion = {});
    std::shared_ptr<ViewController> presentedViewController() const { return presented_; }
    // The controller that presented this one or, for a controller shown inside a container
    // (a navigation controller), the one that presented the container.
    std::shared_ptr<ViewController> presentingViewController() const;
    // The container that shows this controller, if any (set by the container).
    std::shared_ptr<ViewController> parentViewController() const { return parent_.lock(); }
    void setParentViewController(const std::shared_ptr<ViewController>& parent) { parent_ = parent; }
    bool isBeingPresented() const { return beingPresented_; }
    bool isBeingDismissed() const { return beingDismissed_; }

    // Platform machinery: delivers a layout pass (will, the view's own layout, did) and a size
    // transition to this controller and those it presents.
    void runLayoutPass();
    void transitionToSize(Size size, const TransitionCoordinator* coordinator);
    // Delivers a memory warning to this controller and those it presents.
    void deliverMemoryWarning();

private:
    void finishDismissal(bool animated, Completion completion);

    std::shared_ptr<View> view_;
    bool viewDidLoadRan_ = false;
    StatusBarHiddenQuestion prefersHiddenReplacement_;
    StatusBarStyleQuestion preferredStyleReplacement_;
    std::map<const void*, std::shared_ptr<void>> associatedObjects_;
    std::shared_ptr<ViewController> presented_;
    std::weak_ptr<ViewController> presenting_;
    std::weak_ptr<ViewController> parent_;
    bool beingPresented_ = false;
    bool beingDismissed_ = false;
    std::function<void()> dismissalAfterPresentation_;  // asked while being presented
    int modalPresentationStyle_ = ModalPresentationFullScreen;
    int modalTransitionStyle_ = ModalTransitionCoverVertical;
};

}  // namespace platform
