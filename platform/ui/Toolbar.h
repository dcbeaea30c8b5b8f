#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/View.h"

namespace platform {

// The platform's system bar button items (its numbers; the spaces take no tap).
enum BarButtonSystemItem : int {
    BarButtonSystemItemDone = 0,
    BarButtonSystemItemCancel = 1,
    BarButtonSystemItemFlexibleSpace = 5,
    BarButtonSystemItemFixedSpace = 6,
};

enum BarButtonItemStyle : int {
    BarButtonItemStylePlain = 0,
    BarButtonItemStyleBordered = 1,
    BarButtonItemStyleDone = 2,
};

// A bar's look (the platform's numbers).
enum BarStyle : int {
    BarStyleDefault = 0,
    BarStyleBlack = 1,
};

// One item of a toolbar: a system item (a button or a space) or a titled button, with the action
// it runs when tapped. The action holds its target as the caller wants (usually weakly).
class BarButtonItem {
public:
    using Action = std::function<void()>;

    static std::shared_ptr<BarButtonItem> systemItem(int item, Action action = {});
    static std::shared_ptr<BarButtonItem> titled(std::string title, int style, Action action = {});

    std::optional<int> systemItemKind() const { return systemItem_; }
    const std::optional<std::string>& title() const { return title_; }
    int style() const { return style_; }
    bool isSpace() const {
        return systemItem_ == BarButtonSystemItemFlexibleSpace || systemItem_ == BarButtonSystemItemFixedSpace;
    }
    // The text a button shows: its title, or the system item's own word ("Done", "Cancel").
    std::string displayTitle() const;

    bool isEnabled() const { return enabled_; }
    void setEnabled(bool on) { enabled_ = on; }
    std::optional<Color> tintColor() const { return tintColor_; }
    void setTintColor(std::optional<Color> color) { tintColor_ = color; }
    double width() const { return width_; }  // of a fixed space
    void setWidth(double width) { width_ = width; }
    EdgeInsets imageInsets() const { return imageInsets_; }
    void setImageInsets(EdgeInsets insets) { imageInsets_ = insets; }

    // A tap: runs the action when the item is an enabled button.
    void tap() const;

private:
    std::optional<int> systemItem_;
    std::optional<std::string> title_;
    int style_ = BarButtonItemStylePlain;
    Action action_;
    bool enabled_ = true;
    std::optional<Color> tintColor_;
    double width_ = 0;
    EdgeInsets imageInsets_;
};

// A bar of items, left to right: flexible spaces share what the others leave. Main thread only.
class Toolbar : public View {
public:
    using View::View;

    const std::vector<std::shared_ptr<BarButtonItem>>& items() const { return items_; }
    void setItems(std::vector<std::shared_ptr<BarButtonItem>> items) { items_ = std::move(items); }
    int barStyle() const { return barStyle_; }
    void setBarStyle(int style) { barStyle_ = style; }

    // Where each item sits in the bar's bounds (buttons sized by their text, spaces as said above),
    // for whatever draws the bar and to find the item under a tap.
    std::vector<Rect> itemFrames() const;

private:
    std::vector<std::shared_ptr<BarButtonItem>> items_;
    int barStyle_ = BarStyleDefault;
};

}  // namespace platform
