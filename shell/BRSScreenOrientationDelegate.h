#pragma once

#include <optional>

// Rotation questions that the shell's view controller and the browser window answer. Main thread only.
class BRSScreenOrientationDelegate {
public:
    virtual ~BRSScreenOrientationDelegate() = default;
    virtual unsigned supportedInterfaceOrientations() = 0;
    // nullopt: not answered (callers then use their own default).
    virtual std::optional<bool> shouldAutorotateToInterfaceOrientationAnswer(long /*orientation*/) { return std::nullopt; }
    virtual bool shouldAutorotate() = 0;
};
