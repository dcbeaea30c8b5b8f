/*
 * Keeps a list of observers, each a handler with a name, an optional sender filter and an optional
 * weak owner, and calls the matching ones when a notification is posted. A post picks the matching
 * tokens under the lock, then looks each one up again and runs its handler with the lock released,
 * so handlers may add or remove observers. The process reset clears the default centre.
 */
#include "platform/core/NotificationCenter.h"

#include <algorithm>

#include "platform/core/Process.h"

namespace platform {

NotificationCenter& NotificationCenter::defaultCenter() {
    // Created once and never deleted, so it stays usable during static destruction.
    static NotificationCenter* center = [] {
        auto* created = new NotificationCenter();
        registerProcessReset([created] { created->removeAll(); });
        return created;
    }();
    return *center;
}

NotificationCenter::Token NotificationCenter::addObserver(const std::string& name, const void* sender, Handler handler,
                                                          std::weak_ptr<const void> owner) {
    std::lock_guard lock(mutex_);
    // An owner that is empty or already dead gives a null key, so the observer is treated as
    // ownerless: it is never skipped and cannot be removed by owner.
    const void* ownerKey = owner.lock().get();
    bool hasOwner = ownerKey != nullptr;
    auto entry = std::make_shared<Entry>(Entry{next_++, name, sender, std::move(handler), hasOwner, std::move(owner), ownerKey});
    entries_.push_back(entry);
    return entry->token;
}

void NotificationCenter::removeObserver(Token token) {
    std::lock_guard lock(mutex_);
    std::erase_if(entries_, [&](const auto& e) { return e->token == token; });
}

void NotificationCenter::removeObserver(const void* owner) {
    if (!owner) return;
    std::lock_guard lock(mutex_);
    std::erase_if(entries_, [&](const auto& e) { return e->ownerKey == owner; });
}

void NotificationCenter::removeObserver(const void* owner, const std::string& name) {
    if (!owner) return;
    std::lock_guard lock(mutex_);
    std::erase_if(entries_, [&](const auto& e) { return e->ownerKey == owner && e->name == name; });
}

std::shared_ptr<NotificationCenter::Entry> NotificationCenter::find(Token token) const {
    std::lock_guard lock(mutex_);
    for (const auto& e : entries_)
        if (e->token == token) return e;
    return nullptr;
}

void NotificationCenter::post(const Notification& notification) {
    std::vector<Token> matching;
    {
        std::lock_guard lock(mutex_);
        for (const auto& e : entries_) {
            if (e->name != notification.name) continue;
            if (e->sender && e->sender != notification.object.get()) continue;
            // Observers that a handler adds during this post are not in this list, so they run
            // only from the next post.
            matching.push_back(e->token);
        }
    }
    for (Token token : matching) {
        auto entry = find(token);  // removed during this post: skipped
        if (!entry) continue;
        std::shared_ptr<const void> alive;
        if (entry->hasOwner) {
            // Holding the owner here keeps it alive until the handler returns.
            alive = entry->owner.lock();
            if (!alive) continue;
        }
        entry->handler(notification);
    }
}

void NotificationCenter::post(const std::string& name, std::shared_ptr<void> object, std::any userInfo) {
    post(Notification{name, std::move(object), std::move(userInfo)});
}

void NotificationCenter::removeAll() {
    std::vector<std::shared_ptr<Entry>> old;
    {
        std::lock_guard lock(mutex_);
        // The entries are swapped out so that they, and the handlers they own, are destroyed after
        // the lock is released.
        old.swap(entries_);
    }
}

}  // namespace platform
