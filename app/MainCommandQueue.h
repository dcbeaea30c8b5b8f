#pragma once

#include "shell/internal/BRSCommandQueue.h"

// The application's command queue: the place where an application customises the shell's.
// The shell itself always makes a BRSCommandQueue.
class MainCommandQueue : public BRSCommandQueue {
public:
    bool execute(const BRSInvokedUrlCommand& command) override;
};
