/*
 * Reads the screen's size and scale from the shared simulated device on each call, so device
 * changes show at once.
 */
#include "platform/ui/Screen.h"

#include "platform/ui/SimulatedDevice.h"

namespace platform {

Screen& Screen::main() {
    static Screen screen;
    return screen;
}

Rect Screen::bounds() const { return Rect{Point{}, SimulatedDevice::shared().screenSize()}; }

double Screen::scale() const { return SimulatedDevice::shared().screenScale(); }

}  // namespace platform
