#pragma once

namespace platform {

// Preferences of the newer web views that share them.
class WebPreferences {
public:
    double minimumFontSize() const { return minimumFontSize_; }
    void setMinimumFontSize(double size) { minimumFontSize_ = size; }

private:
    double minimumFontSize_ = 0;
};

}  // namespace platform
