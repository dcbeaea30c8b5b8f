#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/Geometry.h"

namespace platform {

class LayoutConstraint;
class LayoutGuide;
class View;

// The edges a constraint can tie together.
enum class LayoutAttribute { Left, Right, Top, Bottom };

// One edge of a view or of a layout guide. Holds neither.
struct LayoutAnchor {
    std::weak_ptr<View> view;
    std::weak_ptr<LayoutGuide> guide;
    LayoutAttribute attribute = LayoutAttribute::Left;

    // "this edge = other edge + constant": relation equal, multiplier 1, required priority. The
    // constraint is inactive until activated.
    std::shared_ptr<LayoutConstraint> constraintEqualToAnchor(const LayoutAnchor& other, double constant = 0) const;
};

// A rectangle of a view that constraints can refer to; the safe-area guide is the view's bounds
// inset by its safe-area insets.
class LayoutGuide {
public:
    explicit LayoutGuide(std::weak_ptr<View> owningView) : owningView_(std::move(owningView)) {}

    std::shared_ptr<View> owningView() const { return owningView_.lock(); }
    Rect layoutFrame() const;  // in the owning view's coordinates; zero without one

    LayoutAnchor leftAnchor();
    LayoutAnchor rightAnchor();
    LayoutAnchor topAnchor();
    LayoutAnchor bottomAnchor();

private:
    friend class View;
    std::weak_ptr<View> owningView_;
    std::weak_ptr<LayoutGuide> self_;
};

// "first = second + constant". Active constraints live on the nearest common ancestor of their two
// items (a guide counts as its owning view) and place, at that view's layout, every subview of it
// whose translatesAutoresizingMaskIntoConstraints is off: each edge a constraint gives is taken,
// and a side with one edge only keeps the view's intrinsic length (else its present one). Taking a
// view out of its superview drops the active constraints that refer to it or its descendants.
// Only the equalities the app uses are modelled. Main thread only.
class LayoutConstraint {
public:
    LayoutConstraint(LayoutAnchor first, LayoutAnchor second, double constant)
        : first_(std::move(first)), second_(std::move(second)), constant_(constant) {}

    const LayoutAnchor& firstAnchor() const { return first_; }
    const LayoutAnchor& secondAnchor() const { return second_; }
    double constant() const { return constant_; }
    bool isActive() const { return active_; }

    // Installs each constraint on its items' common ancestor and marks that view for layout; a
    // constraint whose items have none (or are gone) logs a line and stays inactive.
    static void activateConstraints(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints);
    static void deactivateConstraints(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints);

    // Platform machinery, called by View: places the subviews of `owner` by its constraints, and
    // drops the constraints of `owner`'s tree that refer to `leaving` or a descendant of it.
    static void layoutSubviews(View& owner);
    static void dropConstraintsReferring(const View& leaving);

private:
    std::shared_ptr<View> ownerView() const;

    LayoutAnchor first_;
    LayoutAnchor second_;
    double constant_ = 0;
    bool active_ = false;
    std::weak_ptr<View> installedOn_;
};

}  // namespace platform
