#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/Geometry.h"

typedef struct _GtkWidget GtkWidget;

namespace platform {

class View;

// Draws the model views of one view tree as real widgets on a layer in front of a surface's web
// view: a view with a background colour as a filled rectangle, a Label as its text (on as many
// lines as the label's numberOfLines allows and its frame holds, shrunk when it adjusts its font
// size to fit, cut as its line-break mode says when it still does not fit), a Button as a
// button that taps the model button (on the main run loop) when clicked; a Toolbar as a bar with
// its items as buttons that tap the model's items (a title in its item's tint); a turning
// ActivityIndicatorView as a spinner.
// Each at its frame, in the tree's painting order, with the opacity of its alpha and its ancestors'. Hidden views (and their
// subviews) and web views (which the display shows itself) are not drawn; nor is a view that lies
// behind a web view and overlaps it (the page covers it), except for the parts of its background
// that lie around the page. Views for which `skip` says so are left
// out with their subviews.
//
// The layer follows the tree on each sync(): widgets are made again only when the set or order of
// drawn views changes, and moved or updated in place otherwise. Main thread only.
class GtkModelViews {
public:
    using Skip = std::function<bool(const View&)>;

    // `layer`: a GtkFixed that lies in front of the web view (an overlay child that lets input
    // pass through where it draws nothing). The layer stays the caller's.
    explicit GtkModelViews(GtkWidget* layer);
    ~GtkModelViews();
    GtkModelViews(const GtkModelViews&) = delete;
    GtkModelViews& operator=(const GtkModelViews&) = delete;

    // Draws the tree of `root`, whose frame origin is `origin` in the layer's coordinates.
    void sync(View& root, Point origin, const Skip& skip = {});
    // Removes every widget.
    void clear();

    // The widgets drawn for `view` (background first), none when it is not drawn.
    std::vector<GtkWidget*> widgetsFor(const View& view) const;

private:
    struct Item;
    // A label's font size, shrunk (as far as the label allows) until its text fits its frame, and
    // the most lines the frame holds at that size; the text of a label that still does not fit ends
    // in an ellipsis.
    struct TextFit {
        double fontSize;
        int lines;
    };
    static TextFit fitText(GtkWidget* widget, const Item& item);
    void collect(View& view, Point origin, double opacity, const Skip& skip, std::vector<Item>& items);
    void make(Item& item);
    // Brings the item's widget to `next` (everything when `all`, else what changed).
    void update(Item& item, const Item& next, bool all);

    GtkWidget* layer_;
    std::vector<Item> items_;
};

}  // namespace platform
