/*
 * Decides, for both web-view engines, what happens to a navigation and to a failed load, and keeps
 * no state of its own. brsVoteOnNavigation polls the host's plugins and falls back to
 * brsLoadsByDefault, and a HandToSystem outcome pairs with brsHandNavigationToSystem, which posts
 * the URL for plugins to open. brsErrorPageAfterFailedLoad logs the failure, builds the error
 * page's address through brsErrorPageUrl and withholds it when loading it would be pointless.
 */
#include "shell/BRSNavigationPolicy.h"

#include <memory>
#include <string_view>

#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/web/WebViewBackend.h"
#include "shell/BRSNotifications.h"
#include "shell/BRSPlugin.h"
#include "shell/BRSPluginHost.h"

namespace {

// Cuts at the first '?' or '#', so "a/b.html?x=1#t" gives "a/b.html"; with neither, find_first_of
// gives npos and substr keeps the whole text. The view points into text, which must outlive it.
std::string_view documentPart(const std::string& text) {
    return std::string_view(text).substr(0, text.find_first_of("?#"));
}

// Whether two addresses name the same document (their texts without query and fragment agree).
bool sameDocument(const platform::Url& a, const platform::Url& b) {
    // Both temporaries from absoluteString() live to the end of this full expression, so the views
    // stay valid for the comparison.
    return documentPart(a.absoluteString()) == documentPart(b.absoluteString());
}

}  // namespace

bool brsLoadsByDefault(const std::optional<platform::Url>& url) { return url && url->isFileUrl(); }

BRSNavigationVote brsVoteOnNavigation(BRSPluginHost* host, const platform::UrlRequest& request, int navigationType) {
    bool answered = false;
    if (host) {
        for (const auto& plugin : host->registeredPlugins()) {
            auto vote = plugin->shouldOverrideLoadWithRequest(request, navigationType);
            // nullopt is an abstention and does not count as an answer.
            if (!vote) continue;
            // A refusal wins at once, even after earlier plugins allowed, and later plugins are
            // not asked.
            if (!*vote) return BRSNavigationVote::Refuse;
            answered = true;
        }
    }
    // One allowing plugin is enough when none refused: votes {nullopt, true} on an https URL give
    // Allow, while {nullopt, nullopt} give HandToSystem.
    if (answered || brsLoadsByDefault(request.url)) return BRSNavigationVote::Allow;
    return BRSNavigationVote::HandToSystem;
}

void brsHandNavigationToSystem(const platform::Url& url) {
    platform::NotificationCenter::defaultCenter().post(BRSPluginHandleOpenURLNotification,
                                                       std::make_shared<platform::Url>(url));
}

std::optional<platform::Url> brsErrorPageUrl(const platform::Url& errorUrl, const std::string& message,
                                             BRSErrorPageEscaping escaping) {
    const std::string escaped = escaping == BRSErrorPageEscaping::Legacy
                                    ? platform::legacyPercentEscape(message)
                                    : platform::percentEncode(message, platform::kUrlPathAllowed);
    // The reference is only a query, so standard URL resolution keeps the error URL's path and
    // takes the new query in place of its query and fragment.
    return platform::Url::parse("?error=" + escaped, errorUrl);
}

std::optional<platform::Url> brsErrorPageAfterFailedLoad(const platform::Error& error,
                                                         const std::optional<platform::Url>& errorUrl,
                                                         const std::optional<platform::Url>& failedDocument,
                                                         BRSErrorPageEscaping escaping) {
    const std::string message = platform::format("Failed to load webpage with error: %@", error.description);
    platform::log(message);
    if (!errorUrl) return std::nullopt;
    auto errorPage = brsErrorPageUrl(*errorUrl, message, escaping);
    if (!errorPage) return std::nullopt;
    platform::log(errorPage->absoluteString());

    // These checks come after the logging, so a cancelled load or a failing error page is still
    // logged with the address that would have loaded.
    if (error.code == platform::kUrlErrorCancelled) return std::nullopt;
    // Compared without query and fragment, so a failed ".../error.html?error=x" matches an error
    // URL of ".../error.html".
    if (failedDocument && sameDocument(*failedDocument, *errorUrl)) return std::nullopt;
    return errorPage;
}
