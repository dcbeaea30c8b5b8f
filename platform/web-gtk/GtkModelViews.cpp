/*
 * Draws the model's non-web views as GTK widgets placed on one GtkFixed layer. sync flattens a
 * view tree through collect into a list of Items in painting order, each with an absolute frame, a
 * combined opacity and data for its kind. When the list's slots differ from the last pass, every
 * widget is rebuilt with make; otherwise both lists are walked in step and update changes only
 * what differs. Web views are not drawn: they cut holes in the fills behind them so the page shows
 * through. Clicks on buttons and toolbar items reach the model on a later main run-loop turn
 * through weak pointers.
 */
#include "platform/web-gtk/GtkModelViews.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtk/gtk.h>

#include "platform/core/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/Color.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/View.h"
#include "platform/web/LegacyWebView.h"
#include "platform/web/WebView.h"

namespace platform {
namespace {

// What an Item becomes: Fill is a drawing area, Text a label, Button and BarItem a GtkButton, and
// Spinner a GtkSpinner.
enum class Kind { Fill, Text, Button, BarItem, Spinner };

bool isWebView(const View& view) {
    // Both web view kinds count, whatever their backend.
    return dynamic_cast<const WebView*>(&view) || dynamic_cast<const LegacyWebView*>(&view);
}

// The comparisons are strict, so rectangles that only share an edge do not overlap.
bool overlaps(const Rect& a, const Rect& b) {
    return a.x() < b.maxX() && b.x() < a.maxX() && a.y() < b.maxY() && b.y() < a.maxY();
}

// The parts of `area` that `cover` leaves free: up to four rectangles (above, below, left, right).
std::vector<Rect> around(const Rect& area, const Rect& cover) {
    std::vector<Rect> parts;
    // Above and below span the whole width of area; left and right span only the band the two
    // share, so the pieces never overlap. For area (0,0,100,100) and cover (20,30,50,40):
    // (0,0,100,30), (0,70,100,30), (0,30,20,40) and (70,30,30,40).
    if (cover.y() > area.y()) parts.emplace_back(area.x(), area.y(), area.width(), cover.y() - area.y());
    if (cover.maxY() < area.maxY()) parts.emplace_back(area.x(), cover.maxY(), area.width(), area.maxY() - cover.maxY());
    const double top = std::max(area.y(), cover.y());
    const double bottom = std::min(area.maxY(), cover.maxY());
    if (cover.x() > area.x()) parts.emplace_back(area.x(), top, cover.x() - area.x(), bottom - top);
    if (cover.maxX() < area.maxX()) parts.emplace_back(cover.maxX(), top, area.maxX() - cover.maxX(), bottom - top);
    return parts;
}

// Rounds half away from zero: 2.5 gives 3 and -2.5 gives -3.
int pixels(double value) { return static_cast<int>(value < 0 ? value - 0.5 : value + 0.5); }

// data is the Item's shared Color, which update rewrites in place; the handler paints it with its
// alpha over the whole allocation.
gboolean drawFill(GtkWidget* widget, cairo_t* cairo, gpointer data) {
    const auto* color = static_cast<const Color*>(data);
    cairo_set_source_rgba(cairo, color->red, color->green, color->blue, color->alpha);
    cairo_rectangle(cairo, 0, 0, gtk_widget_get_allocated_width(widget), gtk_widget_get_allocated_height(widget));
    cairo_fill(cairo);
    // Returning FALSE lets any other draw handlers run after this one.
    return FALSE;
}

void buttonClicked(GtkButton*, gpointer data) {
    // The weak pointer is copied out of the connection's data into the closure. The model is told
    // only if the view is still alive and is a Button.
    dispatchMainAsync([button = *static_cast<std::weak_ptr<View>*>(data)] {
        if (auto model = std::dynamic_pointer_cast<Button>(button.lock())) model->sendActions();
    });
}

void barItemClicked(GtkButton*, gpointer data) {
    // Taps the bar item on a later run-loop turn, and only if it is still alive.
    dispatchMainAsync([item = *static_cast<std::weak_ptr<BarButtonItem>*>(data)] {
        if (auto model = item.lock()) model->tap();
    });
}

// The colour of a bar of a style.
Color barColor(int style) { return style == BarStyleBlack ? Color{0, 0, 0, 1} : Color{0.97, 0.97, 0.97, 1}; }

// Light titles for the items of a black bar (the theme's own are dark), dimmed when disabled.
void styleAsOnBlackBar(GtkWidget* button) {
    // The CSS is installed once for the default screen and applies to every button that carries
    // the class; later calls only add the class.
    static GtkCssProvider* const provider = [] {
        GtkCssProvider* css = gtk_css_provider_new();
        gtk_css_provider_load_from_data(css,
                                        "button.brs-on-black-bar label { color: #ffffff; }"
                                        "button.brs-on-black-bar:disabled label { color: #808080; }",
                                        -1, nullptr);
        gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                                  GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        return css;
    }();
    // The provider is kept only for its one-time setup; this cast marks it as deliberately unread.
    static_cast<void>(provider);
    gtk_style_context_add_class(gtk_widget_get_style_context(button), "brs-on-black-bar");
}

// Clamps to 0..1 and scales to Pango's 16-bit channels: 0.5 gives 32767.
guint16 channel(double value) { return static_cast<guint16>(std::clamp(value, 0.0, 1.0) * 65535); }

// Draws a button's title in `tint` (while it is enabled; a disabled one takes the bar's colour).
void tintTitle(GtkWidget* button, const std::optional<Color>& tint, bool enabled) {
    // Only a button whose child is a GtkLabel is tinted; other content is left alone.
    GtkWidget* label = gtk_bin_get_child(GTK_BIN(button));
    if (!GTK_IS_LABEL(label)) return;
    // Clearing the attributes hands the colour back to the theme, or to the black-bar CSS when
    // that class is set.
    if (!tint || !enabled) {
        gtk_label_set_attributes(GTK_LABEL(label), nullptr);
        return;
    }
    PangoAttrList* attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes, pango_attr_foreground_new(channel(tint->red), channel(tint->green), channel(tint->blue)));
    pango_attr_list_insert(attributes, pango_attr_foreground_alpha_new(channel(tint->alpha)));
    gtk_label_set_attributes(GTK_LABEL(label), attributes);
    // The label holds its own reference to the list, so this one is released.
    pango_attr_list_unref(attributes);
}

void setFontSize(PangoLayout* layout, double points) {
    PangoAttrList* attributes = pango_attr_list_new();
    // The size is in Pango units: 12 points gives 12 × 1024 = 12288.
    pango_attr_list_insert(attributes, pango_attr_size_new(pixels(points * PANGO_SCALE)));
    pango_layout_set_attributes(layout, attributes);
    pango_attr_list_unref(attributes);
}

// Any other mode, including tail truncation and the wrapping modes, ellipsizes at the end.
PangoEllipsizeMode ellipsisOf(int lineBreakMode) {
    switch (lineBreakMode) {
        case LineBreakByClipping: return PANGO_ELLIPSIZE_NONE;
        case LineBreakByTruncatingHead: return PANGO_ELLIPSIZE_START;
        case LineBreakByTruncatingMiddle: return PANGO_ELLIPSIZE_MIDDLE;
        default: return PANGO_ELLIPSIZE_END;
    }
}

PangoWrapMode wrapOf(int lineBreakMode) {
    // Word wrapping falls back to breaking between characters when a single word is too long for
    // the line.
    return lineBreakMode == LineBreakByCharWrapping ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR;
}

}  // namespace

// One widget's worth of a view, with its frame in layer coordinates. A view can give several Items
// in order: a background Fill and then its text, button or spinner; a toolbar gives one per item
// that is not a space.
struct GtkModelViews::Item {
    std::weak_ptr<View> view;
    // The view's address, compared in widgetsFor without locking view; it is not dereferenced
    // here.
    const View* key = nullptr;
    Kind kind = Kind::Fill;
    Rect frame;
    // The product of the alphas down the tree: a view with alpha 0.5 inside a 0.5 parent gets
    // 0.25.
    double opacity = 1;
    std::string text;  // a label's text or a button's title
    Color textColor;
    double fontSize = 0;
    int numberOfLines = 1;  // a label's: 0 for as many as its frame holds
    int lineBreakMode = LineBreakByTruncatingTail;
    double minimumScale = 1;  // 1: the font does not shrink
    TextAlignment alignment = TextAlignment::Left;
    bool enabled = true;
    std::optional<Color> tint;             // a toolbar item's title colour
    std::weak_ptr<BarButtonItem> barItem;  // a toolbar's item
    bool onBlackBar = false;               // whether that toolbar is black
    // Shared so that the Color the draw handler points at stays put; update keeps the widget's own
    // Color and copies new values into it.
    std::shared_ptr<Color> fill = std::make_shared<Color>();  // read by the draw handler
    // Null in Items fresh from collect; set by make and carried across each update.
    GtkWidget* widget = nullptr;

    // Whether the text is set out differently (it is fitted to the frame again then).
    bool sameTextLayout(const Item& other) const {
        // Colour is left out on purpose; update compares it on its own.
        return text == other.text && fontSize == other.fontSize && frame.size == other.frame.size &&
               numberOfLines == other.numberOfLines && lineBreakMode == other.lineBreakMode &&
               minimumScale == other.minimumScale;
    }

    bool sameSlot(const Item& other) const {
        // owner_before in both directions compares ownership, so an expired pointer still matches
        // another pointer to the same object, and two empty ones match each other.
        return kind == other.kind && !view.owner_before(other.view) && !other.view.owner_before(view) &&
               !barItem.owner_before(other.barItem) && !other.barItem.owner_before(barItem) &&
               onBlackBar == other.onBlackBar;
    }
};

// The layer is not owned: it belongs to the surface's widget tree.
GtkModelViews::GtkModelViews(GtkWidget* layer) : layer_(layer) {}

// Destroys only the widgets made here; the layer stays with the surface.
GtkModelViews::~GtkModelViews() { clear(); }

void GtkModelViews::clear() {
    for (auto& item : items_)
        if (item.widget) gtk_widget_destroy(item.widget);
    items_.clear();
}

// In collected order, so a view's background fill comes before its text or button.
std::vector<GtkWidget*> GtkModelViews::widgetsFor(const View& view) const {
    std::vector<GtkWidget*> widgets;
    for (const auto& item : items_)
        if (item.key == &view && item.widget) widgets.push_back(item.widget);
    return widgets;
}

void GtkModelViews::collect(View& view, Point origin, double opacity, const Skip& skip, std::vector<Item>& items) {
    // A hidden, fully transparent or skipped view is left out together with its whole subtree.
    if (view.isHidden() || view.alpha() <= 0 || (skip && skip(view))) return;
    // Turns the view's frame, relative to its parent, into layer coordinates by adding the
    // parent's absolute origin.
    const Rect frame{Point{origin.x + view.frame().x(), origin.y + view.frame().y()}, view.frame().size};
    if (isWebView(view)) {
        // The page covers what lies behind it: of a background, only the parts around the page stay.
        if (std::none_of(items.begin(), items.end(), [&](const Item& item) { return overlaps(item.frame, frame); }))
            return;
        std::vector<Item> kept;
        for (auto& item : items) {
            if (!overlaps(item.frame, frame)) {
                kept.push_back(std::move(item));
            } else if (item.kind == Kind::Fill) {
                for (const Rect& part : around(item.frame, frame)) {
                    Item& piece = kept.emplace_back(item);
                    piece.frame = part;
                    // Each piece gets its own Color, since every widget's draw handler is tied to
                    // one Color object.
                    piece.fill = std::make_shared<Color>(*item.fill);
                }
            }
        }
        items = std::move(kept);
        // The subviews of a web view are not collected.
        return;
    }
    opacity *= view.alpha();
    // Null when the view is not owned by a shared_ptr; the Item's weak view and button forwarding
    // are then empty.
    const auto shared = view.weak_from_this().lock();
    auto add = [&](Kind kind) -> Item& {
        Item& item = items.emplace_back();
        item.view = shared;
        item.key = &view;
        item.kind = kind;
        item.frame = frame;
        item.opacity = opacity;
        return item;
    };
    // A background with alpha 0 adds no Fill.
    if (auto color = view.backgroundColor(); color && color->alpha > 0) *add(Kind::Fill).fill = *color;
    if (auto* label = dynamic_cast<Label*>(&view)) {
        Item& item = add(Kind::Text);
        item.text = label->text();
        item.textColor = label->textColor();
        item.fontSize = label->fontSize();
        // A negative line count is treated as 0, meaning as many lines as the frame holds.
        item.numberOfLines = std::max(0, label->numberOfLines());
        item.lineBreakMode = label->lineBreakMode();
        if (label->adjustsFontSizeToFitWidth())
            item.minimumScale = label->minimumScaleFactor() > 0 ? std::min(1.0, label->minimumScaleFactor()) : 0.1;
        item.alignment = label->textAlignment();
    } else if (auto* button = dynamic_cast<Button*>(&view)) {
        Item& item = add(Kind::Button);
        item.text = button->title();
        item.enabled = button->isEnabled();
    } else if (auto* toolbar = dynamic_cast<Toolbar*>(&view)) {
        // A toolbar with no background of its own is filled with its bar style's colour.
        if (!view.backgroundColor()) *add(Kind::Fill).fill = barColor(toolbar->barStyle());
        const auto frames = toolbar->itemFrames();
        for (std::size_t i = 0; i < frames.size(); ++i) {
            // itemFrames is read in parallel with items(): index i of each refers to the same
            // item.
            const auto& barItem = toolbar->items()[i];
            if (barItem->isSpace()) continue;
            Item& item = add(Kind::BarItem);
            // Item frames are relative to the toolbar, so they are shifted by the toolbar's
            // absolute origin.
            item.frame = Rect{Point{frame.x() + frames[i].x(), frame.y() + frames[i].y()}, frames[i].size};
            item.barItem = barItem;
            item.onBlackBar = toolbar->barStyle() == BarStyleBlack;
            item.text = barItem->displayTitle();
            item.enabled = barItem->isEnabled();
            item.tint = barItem->tintColor();
        }
    } else if (dynamic_cast<ActivityIndicatorView*>(&view)) {
        add(Kind::Spinner);
    }
    // The subview list is copied and the copy walked, so children keep the combined opacity and
    // the absolute origin.
    for (const auto& subview : std::vector(view.subviews())) collect(*subview, frame.origin, opacity, skip, items);
}

void GtkModelViews::make(Item& item) {
    switch (item.kind) {
        case Kind::Fill:
            item.widget = gtk_drawing_area_new();
            // Only the raw Color pointer is passed; the Item's shared fill keeps it alive while
            // the widget lives.
            g_signal_connect(item.widget, "draw", G_CALLBACK(drawFill), item.fill.get());
            break;
        case Kind::Text:
            item.widget = gtk_label_new(nullptr);
            break;
        case Kind::Button:
            item.widget = gtk_button_new();
            // The connection owns a heap copy of the weak pointer, and the destroy notify deletes
            // it when the handler is disconnected or the widget destroyed.
            g_signal_connect_data(item.widget, "clicked", G_CALLBACK(buttonClicked), new std::weak_ptr<View>(item.view),
                                  [](gpointer data, GClosure*) { delete static_cast<std::weak_ptr<View>*>(data); },
                                  GConnectFlags{});
            break;
        case Kind::BarItem:
            item.widget = gtk_button_new();
            gtk_button_set_relief(GTK_BUTTON(item.widget), GTK_RELIEF_NONE);
            if (item.onBlackBar) styleAsOnBlackBar(item.widget);
            g_signal_connect_data(item.widget, "clicked", G_CALLBACK(barItemClicked),
                                  new std::weak_ptr<BarButtonItem>(item.barItem),
                                  [](gpointer data, GClosure*) { delete static_cast<std::weak_ptr<BarButtonItem>*>(data); },
                                  GConnectFlags{});
            break;
        case Kind::Spinner:
            item.widget = gtk_spinner_new();
            gtk_spinner_start(GTK_SPINNER(item.widget));  // drawn only while it turns
            break;
    }
    // Placed at the rounded origin; update then moves and sizes it again.
    gtk_fixed_put(GTK_FIXED(layer_), item.widget, pixels(item.frame.x()), pixels(item.frame.y()));
    const Item fresh = item;
    // Passing a copy as next with all set applies every property, including ones that would
    // compare equal.
    update(item, fresh, true);
    gtk_widget_show(item.widget);
}

void GtkModelViews::update(Item& item, const Item& next, bool all) {
    GtkWidget* widget = item.widget;
    // Moved and resized only when the frame changed or on the first pass; negative sizes become 0.
    if (all || item.frame != next.frame) {
        gtk_fixed_move(GTK_FIXED(layer_), widget, pixels(next.frame.x()), pixels(next.frame.y()));
        gtk_widget_set_size_request(widget, std::max(0, pixels(next.frame.width())),
                                    std::max(0, pixels(next.frame.height())));
    }
    // Opacity is applied on every pass.
    gtk_widget_set_opacity(widget, next.opacity);
    switch (next.kind) {
        case Kind::Fill:
            // The widget's Color is changed in place, and a redraw is queued only when the colour
            // differs.
            if (*item.fill != *next.fill) {
                *item.fill = *next.fill;
                gtk_widget_queue_draw(widget);
            }
            break;
        case Kind::Text:
            if (all || item.text != next.text) gtk_label_set_text(GTK_LABEL(widget), next.text.c_str());  // never markup
            // Fitting lays the text out with Pango, so it is redone only when text, font, frame
            // size, line rules or colour changed.
            if (all || !item.sameTextLayout(next) || item.textColor != next.textColor) {
                const auto fit = fitText(widget, next);
                GtkLabel* label = GTK_LABEL(widget);
                gtk_label_set_line_wrap(label, next.numberOfLines != 1);
                gtk_label_set_line_wrap_mode(label, wrapOf(next.lineBreakMode));
                gtk_label_set_ellipsize(label, ellipsisOf(next.lineBreakMode));
                // A wrapping label is limited to the line count fitText found; -1 leaves a
                // single-line label without a limit.
                gtk_label_set_lines(label, next.numberOfLines != 1 ? fit.lines : -1);
                PangoAttrList* attributes = pango_attr_list_new();
                pango_attr_list_insert(attributes, pango_attr_foreground_new(channel(next.textColor.red),
                                                                             channel(next.textColor.green),
                                                                             channel(next.textColor.blue)));
                // The label's size is the one fitText settled on, which can be smaller than the
                // model's font size.
                pango_attr_list_insert(attributes, pango_attr_size_new(pixels(fit.fontSize * PANGO_SCALE)));
                gtk_label_set_attributes(label, attributes);
                pango_attr_list_unref(attributes);
            }
            // Any alignment other than Left and Center aligns right.
            gtk_label_set_xalign(GTK_LABEL(widget), next.alignment == TextAlignment::Left     ? 0.0f
                                                    : next.alignment == TextAlignment::Center ? 0.5f
                                                                                              : 1.0f);
            gtk_label_set_justify(GTK_LABEL(widget), next.alignment == TextAlignment::Left     ? GTK_JUSTIFY_LEFT
                                                     : next.alignment == TextAlignment::Center ? GTK_JUSTIFY_CENTER
                                                                                               : GTK_JUSTIFY_RIGHT);
            break;
        case Kind::Button:
        case Kind::BarItem:
            if (all || item.text != next.text) gtk_button_set_label(GTK_BUTTON(widget), next.text.c_str());
            if (all || item.text != next.text || item.tint != next.tint || item.enabled != next.enabled)
                tintTitle(widget, next.tint, next.enabled);
            // Sensitivity is applied on every pass; a disabled button ignores clicks.
            gtk_widget_set_sensitive(widget, next.enabled);
            break;
        case Kind::Spinner:
            break;
    }
    // next carries a different fill and a null widget; the widget's Color object and pointer are
    // kept, since the draw handler holds that Color's address.
    const auto fill = item.fill;
    GtkWidget* keep = item.widget;
    item = next;
    item.fill = fill;
    item.widget = keep;
}

GtkModelViews::TextFit GtkModelViews::fitText(GtkWidget* widget, const Item& item) {
    const bool wraps = item.numberOfLines != 1;
    // Both sides are at least one pixel, so an empty frame does not lead to a width or line height
    // of zero.
    const int width = std::max(1, pixels(item.frame.width()));
    const int height = std::max(1, pixels(item.frame.height()));
    PangoLayout* layout = gtk_widget_create_pango_layout(widget, item.text.c_str());
    if (wraps) {
        // Only a wrapping layout gets a width; a single-line one is measured at its natural width.
        pango_layout_set_width(layout, width * PANGO_SCALE);
        pango_layout_set_wrap(layout, wrapOf(item.lineBreakMode));
    }
    TextFit fit{item.fontSize, 1};
    // Shrinks in steps of 5% (when the label allows it) until the text fits: on its one line in the
    // width, or in the lines the frame holds.
    for (double scale = 1;; scale = std::max(item.minimumScale, scale - 0.05)) {
        // Scales 1, 0.95, 0.90 and so on, down to the floor: with font size 20 and minimumScale
        // 0.9 it tries 20, 19 and then 18; with minimumScale 1 it tries once.
        fit.fontSize = item.fontSize * scale;
        setFontSize(layout, fit.fontSize);
        int textWidth = 0, textHeight = 0;
        pango_layout_get_pixel_size(layout, &textWidth, &textHeight);
        const int lines = std::max(1, pango_layout_get_line_count(layout));
        const int linesHeld = std::max(1, height / std::max(1, textHeight / lines));
        // With numberOfLines 0 the label takes as many lines as the frame holds.
        fit.lines = item.numberOfLines > 0 ? std::min(item.numberOfLines, linesHeld) : linesHeld;
        const bool fits = wraps ? textHeight <= height && lines <= fit.lines : textWidth <= width;
        // Stops at the first fit or once the floor scale has been tried, so the text can still
        // overflow at the smallest size.
        if (fits || scale <= item.minimumScale) break;
    }
    g_object_unref(layout);
    return fit;
}

void GtkModelViews::sync(View& root, Point origin, const Skip& skip) {
    std::vector<Item> next;
    // Subtracting the root's own frame origin puts the root exactly at origin once collect adds
    // that origin back.
    collect(root, Point{origin.x - root.frame().x(), origin.y - root.frame().y()}, 1, skip, next);
    // Slots match when both lists have the same length and each pair agrees on kind, owners and
    // bar style; only then are widgets reused in place.
    const bool sameSlots = next.size() == items_.size() &&
                           std::equal(next.begin(), next.end(), items_.begin(),
                                      [](const Item& a, const Item& b) { return a.sameSlot(b); });
    if (!sameSlots) {
        // Any change in structure destroys every widget and builds them all again in painting
        // order.
        clear();
        items_ = std::move(next);
        for (auto& item : items_) make(item);
        return;
    }
    // Same slots: each widget is updated in place, and only the properties that differ are
    // applied.
    for (std::size_t i = 0; i < items_.size(); ++i) update(items_[i], next[i], false);
}

}  // namespace platform
