/*
 * Deletes cookies through an installed deleter or, by default, straight from the shared cookie
 * storage, and then runs done. The deleter sits in a static that registers its own process reset
 * on first use, so a reset brings back the default path.
 */
#include "platform/web/WebCookies.h"

#include "platform/core/Process.h"
#include "platform/ui/CookieStorage.h"

namespace platform {
namespace {

WebCookies::Deleter& deleter() {
    static WebCookies::Deleter current = [] {
        registerProcessReset([] { deleter() = nullptr; });
        return WebCookies::Deleter{};
    }();
    return current;
}

}  // namespace

void WebCookies::deleteCookies(bool sessionOnly, const std::string& sparedDomain, Done done) {
    // An installed deleter takes over completely, including when done runs.
    if (const auto& custom = deleter()) {
        custom(sessionOnly, sparedDomain, std::move(done));
        return;
    }
    auto& storage = CookieStorage::shared();
    const auto cookies = storage.cookies();  // a copy: deleting changes the list
    for (const auto& cookie : cookies)
        if ((!sessionOnly || cookie.isSessionOnly()) && cookie.domain != sparedDomain) storage.deleteCookie(cookie);
    if (done) done();
}

void WebCookies::setDeleter(Deleter maker) { deleter() = std::move(maker); }

}  // namespace platform
