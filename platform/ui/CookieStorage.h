#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct Cookie {
    std::string name;
    std::string value;
    std::string domain;
    std::string path = "/";
    std::optional<std::chrono::system_clock::time_point> expiresDate;  // none: a session-only cookie

    bool isSessionOnly() const { return !expiresDate; }
    bool operator==(const Cookie&) const = default;
};

enum class CookieAcceptPolicy : int {
    Always = 0,
    Never = 1,
    OnlyFromMainDocumentDomain = 2,
};

// The process's shared cookie store (in memory). A cookie is identified by name, domain and path.
class CookieStorage {
public:
    static CookieStorage& shared();

    CookieAcceptPolicy acceptPolicy() const { return acceptPolicy_; }
    void setAcceptPolicy(CookieAcceptPolicy policy) { acceptPolicy_ = policy; }

    const std::vector<Cookie>& cookies() const { return cookies_; }
    void setCookie(const Cookie& cookie);     // replaces a cookie with the same name, domain and path
    void deleteCookie(const Cookie& cookie);  // by name, domain and path
    void removeAllCookies();

private:
    CookieStorage() = default;

    CookieAcceptPolicy acceptPolicy_ = CookieAcceptPolicy::OnlyFromMainDocumentDomain;
    std::vector<Cookie> cookies_;
};

}  // namespace platform
