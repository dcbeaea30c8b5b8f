#pragma once

#include <functional>

namespace platform {

// Process-wide state (run loop, notification centre, user defaults, device, ...) registers a reset
// function here; tests call resetProcessState() between cases so every case starts from nothing.
void registerProcessReset(std::function<void()> reset);
void resetProcessState();

// Lets the allocator keep freed large buffers (up to 64 MiB each, up to 128 MiB in all) for the
// next ones instead of giving them back to the system at once. A message of many megabytes goes
// through several buffers of its size (the engine's text, ours, the decoded bytes), and on a
// virtual machine the first touch of each fresh page costs more than the copy into it. Once per
// process, before the first large buffer.
void keepLargeBuffersForReuse();

}  // namespace platform
