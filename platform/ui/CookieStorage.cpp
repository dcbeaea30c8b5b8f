/*
 * Keeps the process's in-memory cookie list, where name, domain and path together identify a
 * cookie, and replaces the store with a fresh one on process reset.
 */
#include "platform/ui/CookieStorage.h"

#include <algorithm>

#include "platform/core/Process.h"

namespace platform {
namespace {

// Value and expiry are ignored, so two cookies that differ only there count as the same.
bool sameCookie(const Cookie& a, const Cookie& b) {
    return a.name == b.name && a.domain == b.domain && a.path == b.path;
}

}  // namespace

CookieStorage& CookieStorage::shared() {
    static CookieStorage storage = [] {
        // Runs once, on the first call; the reset restores the default accept policy and an empty
        // list.
        registerProcessReset([] { shared() = CookieStorage(); });
        return CookieStorage();
    }();
    return storage;
}

void CookieStorage::setCookie(const Cookie& cookie) {
    auto it = std::find_if(cookies_.begin(), cookies_.end(), [&](const Cookie& c) { return sameCookie(c, cookie); });
    // A replaced cookie keeps its position in the list, and a new one goes at the end.
    if (it != cookies_.end()) {
        *it = cookie;
    } else {
        cookies_.push_back(cookie);
    }
}

void CookieStorage::deleteCookie(const Cookie& cookie) {
    std::erase_if(cookies_, [&](const Cookie& c) { return sameCookie(c, cookie); });
}

void CookieStorage::removeAllCookies() { cookies_.clear(); }

}  // namespace platform
