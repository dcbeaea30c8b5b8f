/*
 * Solves equality constraints between view and guide edges and places subviews from them.
 * Activation stores a constraint on the nearest common ancestor of its two items, with a guide
 * counting as its owning view, and marks that view for layout. At that view's layout, each
 * opted-out subview gets the edges its constraints fix, axis by axis. A view leaving its superview
 * loses every constraint that refers into its subtree. Every path that installs or removes a
 * constraint updates both active_ and installedOn_.
 */
#include "platform/ui/LayoutConstraint.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/ui/View.h"

namespace platform {
namespace {

// The view an anchor belongs to: its view, or its guide's owning view.
std::shared_ptr<View> itemView(const LayoutAnchor& anchor) {
    // The view wins over the guide; an anchor whose items are gone yields null, which ownerView
    // treats as having no common ancestor.
    if (auto view = anchor.view.lock()) return view;
    if (auto guide = anchor.guide.lock()) return guide->owningView();
    return nullptr;
}

double edge(const Rect& rect, LayoutAttribute attribute) {
    switch (attribute) {
        case LayoutAttribute::Left: return rect.x();
        case LayoutAttribute::Right: return rect.maxX();
        case LayoutAttribute::Top: return rect.y();
        case LayoutAttribute::Bottom: return rect.maxY();
    }
    // Reached only with a value outside the four enumerators.
    return 0;
}

// The anchor's edge in the coordinates of `owner`, when it is the owner, its guide or a subview.
std::optional<double> edgeIn(const View& owner, const LayoutAnchor& anchor) {
    if (auto guide = anchor.guide.lock()) {
        // A guide's frame is in its owning view's coordinates, so a guide of any other view gives
        // no value and its constraint places nothing.
        if (guide->owningView().get() != &owner) return std::nullopt;
        return edge(guide->layoutFrame(), anchor.attribute);
    }
    auto view = anchor.view.lock();
    if (!view) return std::nullopt;
    // The owner's own edges come from its bounds and a child's from its frame, which is already in
    // the owner's coordinates; deeper descendants give no value.
    if (view.get() == &owner) return edge(owner.bounds(), anchor.attribute);
    if (view->superview().get() == &owner) return edge(view->frame(), anchor.attribute);
    return std::nullopt;
}

// One axis of a placed view: its leading and trailing edge where constraints give them.
void placeAxis(double& origin, double& length, std::optional<double> lead, std::optional<double> trail,
               std::optional<double> intrinsic) {
    // Both edges fix the axis: a lead of 20 and a trail of 300 give origin 20 and length 280.
    if (lead && trail) {
        origin = *lead;
        length = *trail - *lead;
        return;
    }
    // With one edge or none, the length is the intrinsic one, else the current one; a trail of 300
    // with length 100 gives origin 200, and with no edge the origin stays.
    if (intrinsic) length = *intrinsic;
    if (lead) origin = *lead;
    if (trail) origin = *trail - length;
}

}  // namespace

std::shared_ptr<LayoutConstraint> LayoutAnchor::constraintEqualToAnchor(const LayoutAnchor& other,
                                                                       double constant) const {
    return std::make_shared<LayoutConstraint>(*this, other, constant);
}

Rect LayoutGuide::layoutFrame() const {
    auto view = owningView();
    if (!view) return Rect{};
    const Rect bounds = view->bounds();
    const EdgeInsets insets = view->safeAreaInsets();
    // The size is clamped at zero when the insets exceed the bounds; bounds 375 x 667 with a top
    // inset of 20 give {{0, 20}, {375, 647}}.
    return Rect{insets.left, insets.top, std::max(0.0, bounds.width() - insets.left - insets.right),
                std::max(0.0, bounds.height() - insets.top - insets.bottom)};
}

// These anchors reach the guide only through self_, so they refer to nothing while self_ is empty.
LayoutAnchor LayoutGuide::leftAnchor() { return LayoutAnchor{{}, self_, LayoutAttribute::Left}; }
LayoutAnchor LayoutGuide::rightAnchor() { return LayoutAnchor{{}, self_, LayoutAttribute::Right}; }
LayoutAnchor LayoutGuide::topAnchor() { return LayoutAnchor{{}, self_, LayoutAttribute::Top}; }
LayoutAnchor LayoutGuide::bottomAnchor() { return LayoutAnchor{{}, self_, LayoutAttribute::Bottom}; }

std::shared_ptr<View> LayoutConstraint::ownerView() const {
    auto a = itemView(first_);
    auto b = itemView(second_);
    if (!a || !b) return nullptr;
    // Walks up from the first item; the first view whose subtree holds the second item is their
    // nearest common ancestor.
    for (auto candidate = a; candidate; candidate = candidate->superview())
        if (b->isDescendantOfView(*candidate)) return candidate;
    return nullptr;
}

void LayoutConstraint::activateConstraints(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints) {
    for (const auto& constraint : constraints) {
        // Null entries and already active constraints are skipped, so activating twice installs no
        // duplicate.
        if (!constraint || constraint->active_) continue;
        auto owner = constraint->ownerView();
        if (!owner) {
            log("Unable to activate constraint with anchors because they have no common ancestor.");
            continue;
        }
        constraint->active_ = true;
        constraint->installedOn_ = owner;
        owner->constraints_.push_back(constraint);
        owner->setNeedsLayout();
    }
}

void LayoutConstraint::deactivateConstraints(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints) {
    for (const auto& constraint : constraints) {
        if (!constraint || !constraint->active_) continue;
        constraint->active_ = false;
        // If the owner is gone, there is no list to clear, but the constraint is still marked
        // inactive.
        if (auto owner = constraint->installedOn_.lock()) {
            std::erase(owner->constraints_, constraint);
            owner->setNeedsLayout();
        }
        constraint->installedOn_.reset();
    }
}

void LayoutConstraint::layoutSubviews(View& owner) {
    if (owner.constraints_.empty()) return;
    // Iterates a copy of the subview list, so changes to that list during setFrame leave the loop
    // intact.
    for (const auto& subview : std::vector(owner.subviews())) {
        if (subview->translatesAutoresizingMaskIntoConstraints()) continue;
        // Indexed by LayoutAttribute: left, right, top, bottom; a later constraint on the same
        // edge overwrites an earlier one.
        std::optional<double> edges[4];
        for (const auto& constraint : owner.constraints_) {
            // first = second + constant, solved for the subview's edge.
            const auto& first = constraint->first_;
            const auto& second = constraint->second_;
            // With owner width 375, subview.left = owner.left + 16 sets left to 16, and
            // owner.right = subview.right + 16 sets right to 375 - 16 = 359.
            if (first.view.lock() == subview) {
                if (auto value = edgeIn(owner, second))
                    edges[static_cast<int>(first.attribute)] = *value + constraint->constant_;
            } else if (second.view.lock() == subview) {
                if (auto value = edgeIn(owner, first))
                    edges[static_cast<int>(second.attribute)] = *value - constraint->constant_;
            }
        }
        Rect frame = subview->frame();
        // A negative intrinsic dimension counts as none, so that axis keeps its present length.
        const auto intrinsic = subview->intrinsicContentSize();
        placeAxis(frame.origin.x, frame.size.width, edges[0], edges[1],
                  intrinsic && intrinsic->width >= 0 ? std::optional(intrinsic->width) : std::nullopt);
        placeAxis(frame.origin.y, frame.size.height, edges[2], edges[3],
                  intrinsic && intrinsic->height >= 0 ? std::optional(intrinsic->height) : std::nullopt);
        subview->setFrame(frame);
    }
}

void LayoutConstraint::dropConstraintsReferring(const View& leaving) {
    // Starts at the superview, so with no superview nothing is dropped, and constraints stored on
    // the leaving view itself stay.
    for (auto ancestor = leaving.superview(); ancestor; ancestor = ancestor->superview()) {
        std::erase_if(ancestor->constraints_, [&](const std::shared_ptr<LayoutConstraint>& constraint) {
            auto a = itemView(constraint->first_);
            auto b = itemView(constraint->second_);
            const bool refers = (a && a->isDescendantOfView(leaving)) || (b && b->isDescendantOfView(leaving));
            if (refers) {
                constraint->active_ = false;
                constraint->installedOn_.reset();
            }
            return refers;
        });
    }
}

}  // namespace platform
