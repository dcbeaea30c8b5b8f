#pragma once

#include <optional>
#include <string>

#include "platform/core/Error.h"
#include "platform/core/Url.h"
#include "platform/core/UrlRequest.h"

class BRSPluginHost;

// What both engines do with a navigation and with a failed load, in one place. Main thread only.

// The outcome of the plugins' vote on a navigation.
enum class BRSNavigationVote {
    Allow,         // load it
    Refuse,        // do not load it
    HandToSystem,  // do not load it; the system may open it (BRSPluginHandleOpenURLNotification)
};

// What a navigation no plugin answered for does: only file URLs load.
bool brsLoadsByDefault(const std::optional<platform::Url>& url);

// Asks the host's plugins in registration order; the first refusal ends the vote. When no plugin
// answers, file URLs load and everything else goes to the system. With no host, nobody answers.
BRSNavigationVote brsVoteOnNavigation(BRSPluginHost* host, const platform::UrlRequest& request, int navigationType);

// Posts BRSPluginHandleOpenURLNotification with the URL: plugins may open it in the system.
void brsHandNavigationToSystem(const platform::Url& url);

// How the error page's "error" parameter is escaped. The older engine and the start-up use the
// URL-path-allowed set; the newer engine uses the platform's legacy escaping. Both are kept as they
// are: each is what its page has always received.
enum class BRSErrorPageEscaping { UrlPathAllowed, Legacy };

// The error page's address: "?error=<message escaped>" resolved against the error URL; nullopt when
// that gives no URL.
[[nodiscard]] std::optional<platform::Url> brsErrorPageUrl(const platform::Url& errorUrl, const std::string& message,
                                                           BRSErrorPageEscaping escaping);

// What both engines do after a failed load (once they have released the user-agent lock): log
// "Failed to load webpage with error: <description>" and, with an error URL, the error page's
// address; then give the error page to load. nullopt (nothing to load) without an error URL, for a
// cancelled load (a newer one goes on) and when the document that failed is the error page itself
// (loading it again would fail again, for ever).
[[nodiscard]] std::optional<platform::Url> brsErrorPageAfterFailedLoad(
    const platform::Error& error, const std::optional<platform::Url>& errorUrl,
    const std::optional<platform::Url>& failedDocument, BRSErrorPageEscaping escaping);
