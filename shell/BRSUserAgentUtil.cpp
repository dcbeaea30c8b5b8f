/*
 * Keeps the web view's default user agent and a first-come lock in one process-wide State.
 * originalUserAgent() answers from memory, then from the user defaults, and probes a throw-away
 * web view only when the stored version text differs. A locale change clears only the memory copy;
 * because the locale is part of the version text, the next call probes again. acquireLock() and
 * releaseLock() hand out increasing tokens and serve waiting blocks in the order they queued.
 */
#include "shell/BRSUserAgentUtil.h"

#include <deque>
#include <optional>

#include "platform/core/Bundle.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/core/Process.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/SimulatedDevice.h"
#include "platform/web/LegacyWebView.h"

namespace {

constexpr const char* kUserAgentKey = "Brisel-User-Agent";
constexpr const char* kUserAgentVersionKey = "Brisel-User-Agent-Version";

struct State {
    std::optional<std::string> cachedUserAgent;
    std::deque<BRSUserAgentUtil::LockBlock> waiting;
    std::int64_t currentToken = 0;
    std::int64_t tokenCounter = 0;
    platform::NotificationCenter::Token localeObserver = 0;
};

State& state() {
    // The State is created once and never deleted; the process-reset hook zeroes its fields
    // instead of replacing it.
    static State* s = [] {
        auto* created = new State();
        platform::registerProcessReset([created] {
            created->cachedUserAgent.reset();
            created->waiting.clear();
            created->currentToken = 0;
            created->tokenCounter = 0;
            created->localeObserver = 0;
        });
        return created;
    }();
    return *s;
}

std::string versionText() {
    auto bundleVersion = platform::Bundle::main()->objectForInfoDictionaryKey("CFBundleVersion");
    std::optional<std::string> version;
    if (bundleVersion && bundleVersion->is_string()) version = bundleVersion->get<std::string>();
    auto& device = platform::SimulatedDevice::shared();
    // Any change in bundle version, device model, system version or locale changes this text and
    // makes the stored user agent stale.
    return platform::format("%@ %@ %@ %@", version, device.model(), device.systemVersion(), device.localeIdentifier());
}

// Asks a throw-away older web view for its user agent.
std::string probeUserAgent() {
    auto webView = platform::LegacyWebView::create(platform::Rect{});
    return webView->stringByEvaluatingJavaScriptFromString("navigator.userAgent");
}

}  // namespace

std::string BRSUserAgentUtil::originalUserAgent() {
    auto& s = state();
    if (s.cachedUserAgent) return *s.cachedUserAgent;

    auto& center = platform::NotificationCenter::defaultCenter();
    // Dropping the earlier observer keeps repeated recomputations from stacking one observer per
    // cache clear.
    if (s.localeObserver) center.removeObserver(s.localeObserver);
    s.localeObserver = center.addObserver(platform::NSCurrentLocaleDidChangeNotification, nullptr,
                                          &BRSUserAgentUtil::onAppLocaleDidChange);

    std::string version = versionText();
    auto& defaults = platform::UserDefaults::standard();
    auto storedVersion = defaults.stringForKey(kUserAgentVersionKey);
    s.cachedUserAgent = defaults.stringForKey(kUserAgentKey);
    // A missing stored version compares unequal to the text, so a first run always probes and
    // stores both keys.
    if (!s.cachedUserAgent || storedVersion != version) {
        s.cachedUserAgent = probeUserAgent();
        defaults.setObject(kUserAgentKey, *s.cachedUserAgent);
        defaults.setObject(kUserAgentVersionKey, version);
        defaults.synchronize();
    }
    return *s.cachedUserAgent;
}

void BRSUserAgentUtil::onAppLocaleDidChange(const platform::Notification&) { state().cachedUserAgent.reset(); }

void BRSUserAgentUtil::acquireLock(LockBlock block) {
    auto& s = state();
    // A nonzero current token means the lock is held; the block then waits at the back of the
    // queue.
    if (s.currentToken != 0) {
        s.waiting.push_back(std::move(block));
        return;
    }
    // Tokens start at 1 and only grow, keeping 0 free for "not held": the first holder gets 1 and
    // the next waiter 2.
    s.currentToken = ++s.tokenCounter;
    block(s.currentToken);
}

void BRSUserAgentUtil::releaseLock(std::int64_t* lockToken) {
    if (!lockToken || *lockToken == 0) return;
    auto& s = state();
    // The holder's variable is zeroed before the next holder runs: a waiter that stores its token
    // in the same variable must keep it.
    *lockToken = 0;
    // With no waiter, the lock becomes free again.
    if (s.waiting.empty()) {
        s.currentToken = 0;
        return;
    }
    LockBlock next = std::move(s.waiting.front());
    s.waiting.pop_front();
    s.currentToken = ++s.tokenCounter;
    platform::log(platform::format("Gave lock %ld", s.currentToken));
    // The next holder runs inside this call, so it may itself release and pass the lock on before
    // this returns.
    next(s.currentToken);
}

void BRSUserAgentUtil::setUserAgent(const std::string& userAgent, std::int64_t) {
    platform::UserDefaults::standard().registerDefaults(platform::Json{{"UserAgent", userAgent}});
}
