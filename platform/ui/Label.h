#pragma once

#include <string>

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/View.h"

namespace platform {

enum class TextAlignment { Left, Center, Right };

// How a text too long for its line ends (the platform's numbers).
enum LineBreakMode : int {
    LineBreakByWordWrapping = 0,
    LineBreakByCharWrapping = 1,
    LineBreakByClipping = 2,
    LineBreakByTruncatingHead = 3,
    LineBreakByTruncatingTail = 4,
    LineBreakByTruncatingMiddle = 5,
};

// Where a shrunk text's baseline sits (the platform's numbers).
enum BaselineAdjustment : int {
    BaselineAdjustmentAlignBaselines = 0,
    BaselineAdjustmentAlignCenters = 1,
    BaselineAdjustmentNone = 2,
};

// The platform's standard label font size, in points.
inline constexpr double kLabelFontSize = 17;

// A view that shows one text, drawn by the display at the view's frame. Main thread only.
class Label : public View {
public:
    using View::View;

    const std::string& text() const { return text_; }
    void setText(std::string text) { text_ = std::move(text); }
    Color textColor() const { return textColor_; }
    void setTextColor(Color color) { textColor_ = color; }
    double fontSize() const { return fontSize_; }  // points
    void setFontSize(double size) { fontSize_ = size; }
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment alignment) { alignment_ = alignment; }

    bool isEnabled() const { return enabled_; }
    void setEnabled(bool on) { enabled_ = on; }
    int numberOfLines() const { return numberOfLines_; }  // 0: as many as needed
    void setNumberOfLines(int lines) { numberOfLines_ = lines; }
    int lineBreakMode() const { return lineBreakMode_; }
    void setLineBreakMode(int mode) { lineBreakMode_ = mode; }
    bool adjustsFontSizeToFitWidth() const { return adjustsFontSizeToFitWidth_; }
    void setAdjustsFontSizeToFitWidth(bool on) { adjustsFontSizeToFitWidth_ = on; }
    double minimumScaleFactor() const { return minimumScaleFactor_; }
    void setMinimumScaleFactor(double factor) { minimumScaleFactor_ = factor; }
    int baselineAdjustment() const { return baselineAdjustment_; }
    void setBaselineAdjustment(int adjustment) { baselineAdjustment_ = adjustment; }
    Size shadowOffset() const { return shadowOffset_; }
    void setShadowOffset(Size offset) { shadowOffset_ = offset; }

private:
    std::string text_;
    Color textColor_{0, 0, 0, 1};
    double fontSize_ = kLabelFontSize;
    TextAlignment alignment_ = TextAlignment::Left;
    bool enabled_ = true;
    int numberOfLines_ = 1;
    int lineBreakMode_ = LineBreakByTruncatingTail;
    bool adjustsFontSizeToFitWidth_ = false;
    double minimumScaleFactor_ = 0;
    int baselineAdjustment_ = BaselineAdjustmentAlignBaselines;
    Size shadowOffset_{0, -1};
};

}  // namespace platform
