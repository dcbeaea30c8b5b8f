#pragma once

#include "platform/ui/Geometry.h"

namespace platform {

// The main screen; its size is the simulated device's (375 x 667 points unless a test says otherwise).
class Screen {
public:
    static Screen& main();

    Rect bounds() const;
    double scale() const;

private:
    Screen() = default;
};

}  // namespace platform
