#pragma once

#include <functional>

namespace platform {

// Process-wide state (run loop, notification centre, user defaults, device, ...) registers a reset
// function here; tests call resetProcessState() between cases so every case starts from nothing.
void registerProcessReset(std::function<void()> reset);
void resetProcessState();

}  // namespace platform
