/*
 * Sizes toolbar items from left to right: buttons get a width estimated from their text, fixed
 * spaces their own width, and flexible spaces split what remains between the edge margins.
 * BarButtonItem's factories fill either the system kind or the title, displayTitle turns that into
 * text, and tap runs the action only for enabled buttons.
 */
#include "platform/ui/Toolbar.h"

#include <algorithm>

namespace platform {
namespace {

constexpr double kEdgeMargin = 8;
constexpr double kItemSpacing = 8;
constexpr double kMinimumButtonWidth = 30;
constexpr double kCharacterWidth = 9;  // an estimate for sizing buttons by their text

double buttonWidth(const BarButtonItem& item) {
    const double text = kCharacterWidth * static_cast<double>(item.displayTitle().size());
    // The text gets one spacing on each side, with a floor: "Done" is 4×9+16 = 52; an empty title
    // gives the minimum 30.
    return std::max(kMinimumButtonWidth, text + 2 * kItemSpacing);
}

}  // namespace

// No title, so displayTitle falls back to the system item's word.
std::shared_ptr<BarButtonItem> BarButtonItem::systemItem(int item, Action action) {
    auto made = std::make_shared<BarButtonItem>();
    made->systemItem_ = item;
    made->action_ = std::move(action);
    return made;
}

std::shared_ptr<BarButtonItem> BarButtonItem::titled(std::string title, int style, Action action) {
    auto made = std::make_shared<BarButtonItem>();
    made->title_ = std::move(title);
    made->style_ = style;
    made->action_ = std::move(action);
    return made;
}

std::string BarButtonItem::displayTitle() const {
    // A title wins over the system kind; system items other than Done and Cancel show no text and
    // so get the minimum width.
    if (title_) return *title_;
    if (systemItem_ == BarButtonSystemItemDone) return "Done";
    if (systemItem_ == BarButtonSystemItemCancel) return "Cancel";
    return "";
}

void BarButtonItem::tap() const {
    if (enabled_ && !isSpace() && action_) action_();
}

std::vector<Rect> Toolbar::itemFrames() const {
    const Rect bar = bounds();
    std::vector<double> widths;
    double fixed = 0;
    std::size_t flexible = 0;
    for (const auto& item : items_) {
        double width = 0;
        // A flexible space adds 0 to the fixed total and is counted instead.
        if (item->systemItemKind() == BarButtonSystemItemFlexibleSpace)
            ++flexible;
        else
            width = item->systemItemKind() == BarButtonSystemItemFixedSpace ? item->width() : buttonWidth(*item);
        widths.push_back(width);
        fixed += width;
    }
    // Never negative: when the items overflow, flexible spaces get zero width. A 320 bar with a 52
    // button and two flexible spaces leaves 320−16−52 = 252, so 126 each.
    const double room = std::max(0.0, bar.width() - 2 * kEdgeMargin - fixed);
    const double share = flexible ? room / static_cast<double>(flexible) : 0;
    std::vector<Rect> frames;
    // Items abut each other from the left margin; every frame takes the bar's full height.
    double x = kEdgeMargin;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const double width = items_[i]->systemItemKind() == BarButtonSystemItemFlexibleSpace ? share : widths[i];
        frames.emplace_back(x, 0, width, bar.height());
        x += width;
    }
    return frames;
}

}  // namespace platform
