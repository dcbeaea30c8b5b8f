/*
 * Keeps the view tree: each view holds its subviews strongly in back-to-front order and its
 * superview weakly, and attach is the one path behind every add, insert and reorder, handling
 * moves, index shifts and dropped constraints. A size change resizes autoresizing subviews axis by
 * axis through resizeAxis and marks layout; setNeedsLayout tells the window to schedule it, and
 * layoutIfNeeded runs it top down between the owning controller's hooks and the constraint pass.
 * Safe-area insets come from the simulated device, and scroll views report offset changes to their
 * delegate.
 */
#include "platform/ui/View.h"

#include <algorithm>

#include "platform/ui/SimulatedDevice.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace platform {
namespace {

// One axis of autoresizing: the superview's length changed from oldLength to newLength; the
// flexible parts (leading margin, length, trailing margin) share the change in proportion to
// their present sizes, or equally when those are all zero.
void resizeAxis(double& origin, double& length, double oldLength, double newLength, bool flexLead, bool flexLength,
                bool flexTrail) {
    const double delta = newLength - oldLength;
    const int count = int(flexLead) + int(flexLength) + int(flexTrail);
    // An unchanged length or a fixed axis leaves the frame as it is.
    if (delta == 0 || count == 0) return;
    const double lead = origin;
    // The trailing margin is derived from the other two, so it takes its share implicitly and is
    // never written.
    const double trail = oldLength - origin - length;
    const double total = (flexLead ? lead : 0) + (flexLength ? length : 0) + (flexTrail ? trail : 0);
    auto share = [&](bool flexible, double part) {
        if (!flexible) return 0.0;
        // With all flexible parts at zero, the change is split equally.
        return total > 0 ? delta * part / total : delta / count;
    };
    const double leadShare = share(flexLead, lead);
    const double lengthShare = share(flexLength, length);
    // Example: width 300→400, origin 50, length 100, flexible length and right margin: trail 150,
    // total 250, so the length grows by 40 to 140 and the right margin by the remaining 60.
    origin += leadShare;
    length += lengthShare;
}

}  // namespace

View::~View() = default;

void View::setFrame(Rect frame) {
    const Rect old = frame_;
    // An equal frame runs no hook.
    if (old == frame) return;
    frame_ = frame;
    // A pure move neither resizes subviews nor marks layout, but didChangeFrame still runs.
    if (old.size != frame.size) {
        if (autoresizesSubviews_) resizeSubviews(old.size);
        setNeedsLayout();
    }
    didChangeFrame(old);
}

Point View::center() const {
    return Point{frame_.x() + frame_.width() / 2, frame_.y() + frame_.height() / 2};
}

void View::resizeSubviews(Size oldSize) {
    const Size newSize = frame_.size;
    // Iterates a copy so hooks that add or remove subviews cannot disturb the loop.
    for (const auto& subview : std::vector(subviews_)) {
        const unsigned mask = subview->autoresizingMask_;
        if (mask == AutoresizingNone) continue;
        Rect f = subview->frame_;
        resizeAxis(f.origin.x, f.size.width, oldSize.width, newSize.width, mask & AutoresizingFlexibleLeftMargin,
                   mask & AutoresizingFlexibleWidth, mask & AutoresizingFlexibleRightMargin);
        resizeAxis(f.origin.y, f.size.height, oldSize.height, newSize.height, mask & AutoresizingFlexibleTopMargin,
                   mask & AutoresizingFlexibleHeight, mask & AutoresizingFlexibleBottomMargin);
        subview->setFrame(f);
    }
}

std::shared_ptr<Window> View::window() const {
    const View* top = this;
    // Climbs to the root; only a Window at the root makes this view part of a window.
    for (auto parent = superview(); parent; parent = parent->superview()) top = parent.get();
    auto* window = dynamic_cast<const Window*>(top);
    if (!window) return nullptr;
    // The const pointer is cast back to get a shared pointer; a window not held by a shared_ptr
    // yields null.
    return std::static_pointer_cast<Window>(std::const_pointer_cast<View>(window->weak_from_this().lock()));
}

std::size_t View::indexOf(const View* view) const {
    for (std::size_t i = 0; i < subviews_.size(); ++i) {
        if (subviews_[i].get() == view) return i;
    }
    // Not found returns size(), which callers use as append or as absent.
    return subviews_.size();
}

bool View::isDescendantOfView(const View& view) const {
    for (const View* v = this; v;) {
        if (v == &view) return true;
        auto parent = v->superview_.lock();
        v = parent.get();
    }
    return false;
}

void View::detachFromSuperview() {
    auto parent = superview_.lock();
    if (!parent) return;
    const std::size_t index = parent->indexOf(this);
    if (index < parent->subviews_.size()) parent->subviews_.erase(parent->subviews_.begin() + std::ptrdiff_t(index));
    superview_.reset();
    // The old superview is marked for layout, not the view itself.
    parent->setNeedsLayout();
}

void View::attach(const std::shared_ptr<View>& view, std::size_t index) {
    // Refuses null, this view itself, and any ancestor of this view, which would make a cycle.
    if (!view || view.get() == this || isDescendantOfView(*view)) return;
    // Keep the view alive while it moves: its old superview may hold the only reference.
    const std::shared_ptr<View> keep = view;
    const bool moved = keep->superview_.lock().get() != this;
    // A move within this view: from [A,B,C], bringing A to index 3 gives 2, and after detaching,
    // [B,C,A].
    if (!moved && indexOf(keep.get()) < index) --index;  // the index counted the view's old place
    // Constraints are dropped only when the superview changes.
    if (moved) LayoutConstraint::dropConstraintsReferring(*keep);  // a move within the superview keeps them
    keep->detachFromSuperview();
    // An index past the end appends.
    index = std::min(index, subviews_.size());
    subviews_.insert(subviews_.begin() + std::ptrdiff_t(index), keep);
    keep->superview_ = weak_from_this();
    setNeedsLayout();
    // The hook runs only when the superview changed, not on a reorder.
    if (moved) keep->didMoveToSuperview();
}

void View::addSubview(const std::shared_ptr<View>& view) { attach(view, subviews_.size()); }

void View::insertSubviewAtIndex(const std::shared_ptr<View>& view, std::size_t index) { attach(view, index); }

void View::insertSubviewBelow(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling) {
    if (!view || view == sibling) return;
    // A sibling that is null or not a subview makes indexOf return size(), so the view goes on
    // top.
    attach(view, sibling ? indexOf(sibling.get()) : subviews_.size());
}

void View::insertSubviewAbove(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling) {
    if (!view || view == sibling) return;
    const std::size_t index = sibling ? indexOf(sibling.get()) : subviews_.size();
    // Past the end stays at the end instead of going one beyond.
    attach(view, index < subviews_.size() ? index + 1 : index);
}

void View::sendSubviewToBack(const std::shared_ptr<View>& view) {
    // Only this view's own subviews can be reordered; anything else is ignored.
    if (view && view->superview_.lock().get() == this) attach(view, 0);
}

void View::bringSubviewToFront(const std::shared_ptr<View>& view) {
    if (view && view->superview_.lock().get() == this) attach(view, subviews_.size());
}

void View::removeFromSuperview() {
    if (superview_.expired()) return;
    // Keeps this view alive, since detaching drops the superview's reference, which may be the
    // last.
    const auto keep = shared_from_this();
    LayoutConstraint::dropConstraintsReferring(*this);
    detachFromSuperview();
    didMoveToSuperview();
}

std::shared_ptr<View> View::viewWithTag(int tag) {
    // Pre-order depth first; as tags default to 0, viewWithTag(0) finds any untagged view,
    // starting with this one.
    if (tag_ == tag) return weak_from_this().lock();
    for (const auto& subview : subviews_) {
        if (auto found = subview->viewWithTag(tag)) return found;
    }
    return nullptr;
}

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
    if (!recognizer) return;
    // Adding the same recognizer twice keeps one entry.
    if (std::find(gestureRecognizers_.begin(), gestureRecognizers_.end(), recognizer) == gestureRecognizers_.end()) {
        gestureRecognizers_.push_back(recognizer);
    }
}

void View::removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
    std::erase(gestureRecognizers_, recognizer);
}

void View::setNeedsLayout() {
    needsLayout_ = true;
    // Outside a window only the flag is set; nothing is scheduled.
    if (auto w = window()) w->scheduleLayout();
}

void View::layoutIfNeeded() {
    const auto keep = weak_from_this().lock();  // a layout step may drop the last outside reference
    if (needsLayout_) {
        // Cleared before the hooks, so a view marked again during its own layout stays marked and
        // is scheduled again.
        needsLayout_ = false;
        auto controller = viewController_.lock();
        if (controller) controller->viewWillLayoutSubviews();
        layoutSubviews();
        LayoutConstraint::layoutSubviews(*this);
        if (controller) controller->viewDidLayoutSubviews();
    }
    // Subviews are checked even when this view was clean, over a copy in case layout changes the
    // list.
    for (const auto& subview : std::vector(subviews_)) subview->layoutIfNeeded();
}

EdgeInsets View::safeAreaInsets() const {
    auto top = window();
    if (!top) return EdgeInsets{};
    // This view's frame in the window's coordinates.
    Point origin;
    // Sums frame origins up to the window, excluding the window's own frame; content offsets are
    // not counted.
    for (const View* v = this; v && v != top.get();) {
        origin.x += v->frame_.x();
        origin.y += v->frame_.y();
        auto parent = v->superview_.lock();
        v = parent.get();
    }
    const EdgeInsets device = SimulatedDevice::shared().safeAreaInsets();
    const Rect window = top->bounds();
    auto reach = [](double inset) { return inset > 0 ? inset : 0; };
    // Example: device top 44 and a view at y 20 in the window gives top 24, a view at y 50 gives
    // 0; bottom: window height 812, device bottom 34, view from y 700 with height 112 gives
    // 812−778 = 34.
    return EdgeInsets{reach(device.top - origin.y), reach(device.left - origin.x),
                      reach(origin.y + frame_.height() - (window.height() - device.bottom)),
                      reach(origin.x + frame_.width() - (window.width() - device.right))};
}

std::shared_ptr<LayoutGuide> View::safeAreaLayoutGuide() {
    // Created lazily on first request and then reused.
    if (!safeAreaGuide_) {
        safeAreaGuide_ = std::make_shared<LayoutGuide>(weak_from_this());
        safeAreaGuide_->self_ = safeAreaGuide_;
    }
    return safeAreaGuide_;
}

void ScrollView::setContentOffset(Point offset) {
    // An unchanged offset reports nothing.
    if (offset == contentOffset_) return;
    contentOffset_ = offset;
    if (auto d = delegate()) d->scrollViewDidScroll(*this);
}

bool ScrollView::scrollToTop() {
    // The delegate may veto; with no delegate the view scrolls.
    if (auto d = delegate(); d && !d->scrollViewShouldScrollToTop(*this)) return false;
    // The top sits at minus the top inset, so the content starts below the inset; x is kept. True
    // is returned even when already at the top, though no scroll is reported then.
    setContentOffset(Point{contentOffset_.x, -contentInset_.top});
    return true;
}

}  // namespace platform
