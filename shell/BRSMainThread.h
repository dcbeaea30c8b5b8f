#pragma once

// Checks of the "main thread only" contracts of the shell's entry points. They are on in debug
// builds and in builds that define BRS_THREAD_CHECKS (the sanitizer build does); a call from
// another thread prints the function's name and aborts.
#if !defined(NDEBUG) || defined(BRS_THREAD_CHECKS)
#define BRS_ASSERT_MAIN_THREAD() brsCheckMainThread(static_cast<const char*>(__func__))
#else
#define BRS_ASSERT_MAIN_THREAD() static_cast<void>(0)
#endif

// Aborts with a message naming `where` unless called on the run loop's main thread.
void brsCheckMainThread(const char* where);
