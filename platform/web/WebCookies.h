#pragma once

#include <functional>
#include <string>

namespace platform {

// The cookies that web pages of the app see. By default they live in the shared cookie storage
// (CookieStorage); a real engine installs its own store. Main thread only.
class WebCookies {
public:
    using Done = std::function<void()>;
    using Deleter = std::function<void(bool sessionOnly, const std::string& sparedDomain, Done done)>;

    // Deletes every cookie (only the session cookies, those without an expiry date, when
    // `sessionOnly`), except those whose domain equals `sparedDomain`; `done` runs once they are
    // gone: at once for the shared cookie storage, later for a real engine's store.
    static void deleteCookies(bool sessionOnly, const std::string& sparedDomain, Done done);
    // Replaces the store the deletion works on; nullptr restores the shared cookie storage. Reset
    // by resetProcessState.
    static void setDeleter(Deleter deleter);
};

}  // namespace platform
