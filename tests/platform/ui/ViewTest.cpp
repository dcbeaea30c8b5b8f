/*
 * Checks View geometry and hierarchy: autoresizing when a superview's frame changes, subview order
 * operations, moves between superviews and refused cycles, and finding a view's window. It also
 * covers deferred layout on visible windows, ScrollView's scroll-to-top with its delegate, and
 * rect text and named colours. view() builds tagged views, and tags() lists a parent's subviews
 * back to front by tag, so order checks compare plain integer lists.
 */
#include <gtest/gtest.h>

#include "platform/core/Process.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

using namespace platform;

namespace {

class ViewTest : public ::testing::Test {
protected:
};

// Builds a view with the given frame, empty by default, and a tag that identifies it in order
// checks.
std::shared_ptr<View> view(int tag, Rect frame = {}) {
    auto v = std::make_shared<View>(frame);
    v->setTag(tag);
    return v;
}

std::vector<int> tags(const View& parent) {
    std::vector<int> result;
    for (const auto& v : parent.subviews()) result.push_back(v->tag());
    return result;
}

// Each case puts a fresh child in a 100x200 parent and grows the parent to 300x400, a change of
// 200 on each axis. With only the left and top margins flexible, the child moves by the whole
// change: 60+200=260 and 150+200=350. In the last case both margins are 0, so the 200 is split
// equally and the child moves to x 100.
TEST_F(ViewTest, AutoresizingFollowsTheSuperviewsSizeChange) {
    struct Case {
        unsigned mask;
        Rect before;
        Rect after;  // superview grows from 100x200 to 300x400
    };
    const Case cases[] = {
        {AutoresizingNone, {10, 20, 30, 40}, {10, 20, 30, 40}},
        {AutoresizingFlexibleWidth | AutoresizingFlexibleHeight, {0, 0, 100, 200}, {0, 0, 300, 400}},
        {AutoresizingFlexibleWidth | AutoresizingFlexibleBottomMargin, {0, 0, 100, 20}, {0, 0, 300, 20}},
        {AutoresizingFlexibleLeftMargin | AutoresizingFlexibleTopMargin, {60, 150, 40, 50}, {260, 350, 40, 50}},
        {AutoresizingFlexibleRightMargin | AutoresizingFlexibleBottomMargin, {60, 150, 40, 50}, {60, 150, 40, 50}},
        // Two flexible parts share the change in proportion to their sizes: margin 20 and width 80 take 40 and 160.
        {AutoresizingFlexibleLeftMargin | AutoresizingFlexibleWidth, {20, 0, 80, 200}, {60, 0, 240, 200}},
        // All flexible parts of zero size share equally.
        {AutoresizingFlexibleLeftMargin | AutoresizingFlexibleRightMargin, {0, 0, 100, 200}, {100, 0, 100, 200}},
    };
    for (const auto& c : cases) {
        auto parent = view(0, {0, 0, 100, 200});
        auto child = view(1, c.before);
        child->setAutoresizingMask(c.mask);
        parent->addSubview(child);
        parent->setFrame({0, 0, 300, 400});
        EXPECT_EQ(toString(child->frame()), toString(c.after)) << "mask " << c.mask;
    }
}

// Autoresizing runs again inside the resized child, so the grandchild follows the child's new
// width of 200. With autoresizesSubviews off, the parent's frame changes but the child keeps its
// frame.
TEST_F(ViewTest, ResizingReachesGrandchildrenButNotWhenSwitchedOff) {
    auto parent = view(0, {0, 0, 100, 100});
    auto child = view(1, {0, 0, 100, 100});
    auto grandchild = view(2, {0, 0, 100, 10});
    child->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    grandchild->setAutoresizingMask(AutoresizingFlexibleWidth);
    parent->addSubview(child);
    child->addSubview(grandchild);

    parent->setFrame({0, 0, 200, 100});
    EXPECT_EQ(grandchild->frame(), Rect(0, 0, 200, 10));
    EXPECT_EQ(child->bounds(), Rect(0, 0, 200, 100));

    parent->setAutoresizesSubviews(false);
    parent->setFrame({5, 5, 50, 50});
    EXPECT_EQ(child->frame(), Rect(0, 0, 200, 100));
}

// Inserting a view that is already in the same superview first takes it out and then places it: a
// above c on 1,4,2,3 gives 4,2,3,1.
TEST_F(ViewTest, SubviewOrderOperations) {
    auto parent = view(0);
    auto a = view(1), b = view(2), c = view(3), d = view(4);
    parent->addSubview(a);
    parent->addSubview(b);
    parent->addSubview(c);
    EXPECT_EQ(tags(*parent), (std::vector{1, 2, 3}));

    parent->sendSubviewToBack(c);
    EXPECT_EQ(tags(*parent), (std::vector{3, 1, 2}));
    parent->bringSubviewToFront(c);
    EXPECT_EQ(tags(*parent), (std::vector{1, 2, 3}));
    parent->insertSubviewBelow(d, b);
    EXPECT_EQ(tags(*parent), (std::vector{1, 4, 2, 3}));
    parent->insertSubviewAbove(a, c);  // a move within the same superview
    EXPECT_EQ(tags(*parent), (std::vector{4, 2, 3, 1}));
    parent->insertSubviewBelow(c, d);
    EXPECT_EQ(tags(*parent), (std::vector{3, 4, 2, 1}));
    parent->addSubview(c);  // re-adding moves to the front, no duplicate
    EXPECT_EQ(tags(*parent), (std::vector{4, 2, 1, 3}));

    b->removeFromSuperview();
    EXPECT_EQ(tags(*parent), (std::vector{4, 1, 3}));
    EXPECT_EQ(b->superview(), nullptr);
    EXPECT_EQ(a->superview(), parent);

    // Operations on views that are not subviews change nothing.
    auto stranger = view(9);
    parent->sendSubviewToBack(stranger);
    parent->bringSubviewToFront(b);
    EXPECT_EQ(tags(*parent), (std::vector{4, 1, 3}));
}

// Adding a view that already has a superview moves it. Adding an ancestor of the receiver, or the
// receiver itself, is ignored and leaves the tree as it was.
TEST_F(ViewTest, AddingMovesBetweenSuperviewsAndRefusesCycles) {
    auto first = view(1), second = view(2), child = view(3);
    first->addSubview(child);
    second->addSubview(child);
    EXPECT_TRUE(first->subviews().empty());
    EXPECT_EQ(child->superview(), second);

    child->addSubview(second);  // second is an ancestor of child
    child->addSubview(child);
    EXPECT_TRUE(child->subviews().empty());
    EXPECT_EQ(second->superview(), nullptr);
    EXPECT_EQ(second->viewWithTag(3), child);
}

// window() follows the view's ancestors, so it changes whenever an ancestor joins or leaves a
// window.
TEST_F(ViewTest, WindowOfAViewIsTheRootOfItsTree) {
    auto window = std::make_shared<Window>(Rect{0, 0, 375, 667});
    auto parent = view(1), child = view(2);
    parent->addSubview(child);
    EXPECT_EQ(child->window(), nullptr);
    window->addSubview(parent);
    EXPECT_EQ(child->window(), window);
    parent->removeFromSuperview();
    EXPECT_EQ(child->window(), nullptr);
}

// Counts layoutSubviews calls and does no layout of its own.
class CountingView : public View {
public:
    using View::View;
    int layouts = 0;
    void layoutSubviews() override { ++layouts; }
};

// Layout does not run at the call that asks for it. Adding to a visible window lays out once on
// the next idle run, and setNeedsLayout after a resize adds one more when the loop runs. A move
// that keeps the size causes none.
TEST_F(ViewTest, MarkedViewsOfAVisibleWindowAreLaidOutOnceOnALaterTurn) {
    auto window = std::make_shared<Window>(Rect{0, 0, 375, 667});
    window->makeKeyAndVisible();
    auto v = std::make_shared<CountingView>(Rect{0, 0, 10, 10});
    window->addSubview(v);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(v->layouts, 1);

    v->setFrame({0, 0, 20, 20});
    v->setNeedsLayout();
    EXPECT_EQ(v->layouts, 1);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(v->layouts, 2);

    v->setFrame({5, 5, 20, 20});  // a move alone needs no layout
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(v->layouts, 2);
}

// Counts questions and scroll callbacks; allow decides the answer to scrollViewShouldScrollToTop.
class ScrollRecorder : public ScrollViewDelegate {
public:
    bool allow = true;
    int asked = 0;
    int scrolled = 0;
    bool scrollViewShouldScrollToTop(ScrollView&) override {
        ++asked;
        return allow;
    }
    void scrollViewDidScroll(ScrollView&) override { ++scrolled; }
};

// Scroll to top asks the delegate each time, and a refusal returns false and keeps the offset. An
// accepted one sets y to minus the top inset, 10 giving -10, and counts as a scroll just as
// setContentOffset did. Once the delegate is gone nobody is asked, and the scroll goes ahead.
TEST_F(ViewTest, ScrollToTopAsksTheDelegate) {
    auto scrollView = std::make_shared<ScrollView>(Rect{0, 0, 100, 100});
    EXPECT_TRUE(scrollView->bounces());
    EXPECT_EQ(scrollView->decelerationRate(), kScrollViewDecelerationRateNormal);
    EXPECT_TRUE(scrollView->scrollsToTop());

    auto delegate = std::make_shared<ScrollRecorder>();
    scrollView->setDelegate(delegate);
    scrollView->setContentInset({10, 0, 0, 0});
    scrollView->setContentOffset({0, 500});
    EXPECT_EQ(delegate->scrolled, 1);

    delegate->allow = false;
    EXPECT_FALSE(scrollView->scrollToTop());
    EXPECT_EQ(scrollView->contentOffset(), (Point{0, 500}));

    delegate->allow = true;
    EXPECT_TRUE(scrollView->scrollToTop());
    EXPECT_EQ(scrollView->contentOffset(), (Point{0, -10}));
    EXPECT_EQ(delegate->asked, 2);
    EXPECT_EQ(delegate->scrolled, 2);

    delegate.reset();  // held weakly: a gone delegate is not asked
    EXPECT_TRUE(scrollView->scrollToTop());
}

// Rect text uses the {{x, y}, {width, height}} form and drops a zero fraction. Colour names are
// matched exactly: "red" and "clear" are known, "redColor" and "Red" are not.
TEST_F(ViewTest, TextFormsAndNamedColours) {
    EXPECT_EQ(toString(Rect{0, 20.5, 375, 647}), "{{0, 20.5}, {375, 647}}");
    EXPECT_EQ(Color::named("red"), Color::fromRGBA(1, 0, 0, 1));
    EXPECT_EQ(Color::named("clear")->alpha, 0);
    EXPECT_FALSE(Color::named("redColor"));
    EXPECT_FALSE(Color::named("Red"));
}

}  // namespace
