#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/LayoutConstraint.h"

namespace platform {

class GestureRecognizer;
class ViewController;
class Window;

// A rectangle in the view tree. Subviews are kept back to front (the last one is drawn on top).
// Everything here is a model in memory and runs on the main thread.
class View : public std::enable_shared_from_this<View> {
public:
    View() = default;
    explicit View(Rect frame) : frame_(frame) {}
    virtual ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // Frame in the superview's coordinates. A change of size resizes the subviews that have an
    // autoresizing mask (when autoresizesSubviews is on) and marks the view as needing layout.
    Rect frame() const { return frame_; }
    void setFrame(Rect frame);
    // Origin 0 and the frame's size.
    Rect bounds() const { return Rect{Point{}, frame_.size}; }
    Point center() const;

    unsigned autoresizingMask() const { return autoresizingMask_; }
    void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }
    bool autoresizesSubviews() const { return autoresizesSubviews_; }
    void setAutoresizesSubviews(bool on) { autoresizesSubviews_ = on; }

    // The tree. Adding a view that has another superview moves it; adding a view to itself or to
    // one of its own descendants does nothing.
    const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
    std::shared_ptr<View> superview() const { return superview_.lock(); }
    std::shared_ptr<Window> window() const;  // the window at the root of this view's tree, if any
    void addSubview(const std::shared_ptr<View>& view);                // in front of every other subview
    void insertSubviewAtIndex(const std::shared_ptr<View>& view, std::size_t index);
    void insertSubviewBelow(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling);
    void insertSubviewAbove(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling);
    void sendSubviewToBack(const std::shared_ptr<View>& view);
    void bringSubviewToFront(const std::shared_ptr<View>& view);
    void removeFromSuperview();
    bool isDescendantOfView(const View& view) const;  // true for the view itself
    std::shared_ptr<View> viewWithTag(int tag);        // this view or the first descendant with the tag

    std::optional<Color> backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(std::optional<Color> color) { backgroundColor_ = color; }
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden) { hidden_ = hidden; }
    double alpha() const { return alpha_; }
    void setAlpha(double alpha) { alpha_ = alpha; }
    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool on) { userInteractionEnabled_ = on; }
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    // Drawing settings, kept for whatever draws the view.
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool opaque) { opaque_ = opaque; }
    bool clearsContextBeforeDrawing() const { return clearsContextBeforeDrawing_; }
    void setClearsContextBeforeDrawing(bool on) { clearsContextBeforeDrawing_ = on; }
    bool clipsToBounds() const { return clipsToBounds_; }
    void setClipsToBounds(bool on) { clipsToBounds_ = on; }
    ContentMode contentMode() const { return contentMode_; }
    void setContentMode(ContentMode mode) { contentMode_ = mode; }
    bool isMultipleTouchEnabled() const { return multipleTouchEnabled_; }
    void setMultipleTouchEnabled(bool on) { multipleTouchEnabled_ = on; }

    // Gesture recognisers attached to this view (held strongly).
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return gestureRecognizers_; }
    void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
    void removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);

    // Layout. setNeedsLayout marks the view; layoutIfNeeded lays out marked views of this tree, top
    // down. A view that a view controller owns is laid out between the controller's
    // viewWillLayoutSubviews and viewDidLayoutSubviews. Windows lay themselves out when shown and
    // on a later turn of the main run loop after a view of theirs was marked.
    virtual void layoutSubviews() {}
    void setNeedsLayout();
    bool needsLayout() const { return needsLayout_; }
    void layoutIfNeeded();

    // Constraints (see LayoutConstraint). A view placed by constraints turns this off; the default
    // leaves it to its frame and autoresizing mask.
    bool translatesAutoresizingMaskIntoConstraints() const { return translatesAutoresizingMask_; }
    void setTranslatesAutoresizingMaskIntoConstraints(bool on) { translatesAutoresizingMask_ = on; }
    // What the device's rounded corners, sensor housing and home indicator leave free of this view:
    // the part of the view outside the window's safe area (the device's safe-area insets), as
    // insets from its bounds. Zero for a view in no window.
    EdgeInsets safeAreaInsets() const;
    std::shared_ptr<LayoutGuide> safeAreaLayoutGuide();
    LayoutAnchor leftAnchor() { return anchor(LayoutAttribute::Left); }
    LayoutAnchor rightAnchor() { return anchor(LayoutAttribute::Right); }
    LayoutAnchor topAnchor() { return anchor(LayoutAttribute::Top); }
    LayoutAnchor bottomAnchor() { return anchor(LayoutAttribute::Bottom); }
    // The size the view's content asks for, where it has one (a plain view has none).
    virtual std::optional<Size> intrinsicContentSize() const { return std::nullopt; }
    // The active constraints installed on this view.
    const std::vector<std::shared_ptr<LayoutConstraint>>& constraints() const { return constraints_; }

protected:
    // Hooks for subclasses (a real display backend follows the model through these).
    virtual void didMoveToSuperview() {}
    virtual void didChangeFrame(Rect /*oldFrame*/) {}

private:
    friend class ViewController;
    friend class LayoutConstraint;
    LayoutAnchor anchor(LayoutAttribute attribute) { return LayoutAnchor{weak_from_this(), {}, attribute}; }
    void detachFromSuperview();  // without the hook; the caller re-attaches or calls it
    void attach(const std::shared_ptr<View>& view, std::size_t index);
    void resizeSubviews(Size oldSize);
    std::size_t indexOf(const View* view) const;

    Rect frame_;
    unsigned autoresizingMask_ = AutoresizingNone;
    bool autoresizesSubviews_ = true;
    std::vector<std::shared_ptr<View>> subviews_;
    std::weak_ptr<View> superview_;
    std::optional<Color> backgroundColor_;
    bool hidden_ = false;
    double alpha_ = 1;
    bool userInteractionEnabled_ = true;
    int tag_ = 0;
    bool opaque_ = true;
    bool clearsContextBeforeDrawing_ = true;
    bool clipsToBounds_ = false;
    ContentMode contentMode_ = ContentModeScaleToFill;
    bool multipleTouchEnabled_ = false;
    std::vector<std::shared_ptr<GestureRecognizer>> gestureRecognizers_;
    bool needsLayout_ = true;
    std::weak_ptr<ViewController> viewController_;  // the controller whose view this is
    bool translatesAutoresizingMask_ = true;
    std::shared_ptr<LayoutGuide> safeAreaGuide_;
    std::vector<std::shared_ptr<LayoutConstraint>> constraints_;
};

class ScrollView;

// The questions and reports a scroll view sends its delegate. Defaults: scroll to top, ignore scrolls.
class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual bool scrollViewShouldScrollToTop(ScrollView& /*scrollView*/) { return true; }
    virtual void scrollViewDidScroll(ScrollView& /*scrollView*/) {}
};

inline constexpr double kScrollViewDecelerationRateNormal = 0.998;
inline constexpr double kScrollViewDecelerationRateFast = 0.99;

// A view whose content can be larger than itself and is shown from the content offset.
class ScrollView : public View {
public:
    using View::View;

    bool bounces() const { return bounces_; }
    void setBounces(bool on) { bounces_ = on; }
    double decelerationRate() const { return decelerationRate_; }
    void setDecelerationRate(double rate) { decelerationRate_ = rate; }
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool on) { scrollEnabled_ = on; }
    Size contentSize() const { return contentSize_; }
    void setContentSize(Size size) { contentSize_ = size; }
    Point contentOffset() const { return contentOffset_; }
    void setContentOffset(Point offset);  // reports scrollViewDidScroll when the offset changes
    EdgeInsets contentInset() const { return contentInset_; }
    void setContentInset(EdgeInsets insets) { contentInset_ = insets; }
    bool scrollsToTop() const { return scrollsToTop_; }
    void setScrollsToTop(bool on) { scrollsToTop_ = on; }

    std::shared_ptr<ScrollViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ScrollViewDelegate> delegate) { delegate_ = std::move(delegate); }

    // A tap on the status bar reaching this view: asks the delegate and, when it agrees, scrolls
    // to the top of the content. Returns whether it scrolled.
    bool scrollToTop();

private:
    bool bounces_ = true;
    double decelerationRate_ = kScrollViewDecelerationRateNormal;
    bool scrollEnabled_ = true;
    Size contentSize_;
    Point contentOffset_;
    EdgeInsets contentInset_;
    bool scrollsToTop_ = true;
    std::weak_ptr<ScrollViewDelegate> delegate_;
};

}  // namespace platform
