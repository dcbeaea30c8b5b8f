#pragma once

namespace platform {

// Opens the display for GTK once per process; false when none can be had (no DISPLAY, or it
// cannot be opened). Later calls give the first answer.
bool openGtkDisplay();

// With a display open: the main run loop runs inside GLib's main context (GlibRunLoopPump) and both
// web view kinds get the real backend (WebKitGtkBackend), and their cookies are the engine's; the
// older kind's processes get every change of the WebFileRoots. False, changing nothing, without a
// display. The backend factory is process state: install again after resetProcessState.
bool installWebKitGtkBackend();

}  // namespace platform
