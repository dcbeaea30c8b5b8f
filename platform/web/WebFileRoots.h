#pragma once

#include <functional>
#include <vector>

#include "platform/core/RootFolder.h"

namespace platform {

// The app's folders whose files the older web view's pages may load only while they stay inside:
// a `file:` load of a path below one of them (as text) that leads out of it once its links are
// resolved fails as a load of a missing file. Whoever keeps files in such folders names them (the
// file service, its file systems in the app's container); a real engine reads them as it starts
// each web content process and again whenever they change. Main thread only; cleared, with the
// change handler, by resetProcessState.
class WebFileRoots {
public:
    static void setRoots(std::vector<RootFolder> roots);
    static const std::vector<RootFolder>& roots();
    // Runs after each change of the roots (a real engine hands them to its running processes);
    // one at a time, nullptr for none.
    static void setChangeHandler(std::function<void()> handler);
};

}  // namespace platform
