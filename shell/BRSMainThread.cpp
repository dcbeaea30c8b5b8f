/*
 * Returns quietly on the main run loop's thread; anywhere else prints the caller's name and
 * aborts.
 */
#include "shell/BRSMainThread.h"

#include <cstdio>
#include <cstdlib>

#include "platform/core/RunLoop.h"

void brsCheckMainThread(const char* where) {
    if (platform::RunLoop::main().isMainThread()) return;
    std::fprintf(stderr, "%s is main thread only and was called on another thread\n", where);
    std::abort();
}
