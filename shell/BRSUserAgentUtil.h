#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/core/NotificationCenter.h"

// The platform web view's default user agent (cached in memory and in the user defaults) and the
// process-wide user-agent lock that serialises page loads which set the process-wide user agent.
// Main thread only.
class BRSUserAgentUtil {
public:
    using LockBlock = std::function<void(std::int64_t token)>;

    static std::string originalUserAgent();
    static void onAppLocaleDidChange(const platform::Notification& notification);

    // Calls the block with a new token at once when the lock is free, otherwise when it is handed on.
    static void acquireLock(LockBlock block);
    // Frees the lock or hands it to the first waiter; zeroes the holder's variable. A null address
    // or a variable holding 0 changes nothing.
    static void releaseLock(std::int64_t* lockToken);
    // Registers the text as the process-wide default user agent of the older web view.
    static void setUserAgent(const std::string& userAgent, std::int64_t lockToken);
};

// A holder's place in the user-agent lock: the token it was granted, 0 while it holds nothing.
// Main thread only.
class BRSUserAgentLock {
public:
    std::int64_t token() const { return token_; }
    // Records the token acquireLock() granted.
    void hold(std::int64_t token) { token_ = token; }
    // Frees the lock or hands it to the first waiter; does nothing when nothing is held.
    void release() { BRSUserAgentUtil::releaseLock(&token_); }

private:
    std::int64_t token_ = 0;
};
