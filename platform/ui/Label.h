#pragma once

#include <string>

#include "platform/ui/Color.h"
#include "platform/ui/View.h"

namespace platform {

enum class TextAlignment { Left, Center, Right };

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

private:
    std::string text_;
    Color textColor_{0, 0, 0, 1};
    double fontSize_ = 17;
    TextAlignment alignment_ = TextAlignment::Left;
};

}  // namespace platform
