#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

// A notification: its name, its object (the sender, or a payload such as a URL; any shared object,
// compared by identity when observers filter on it) and optional extra information.
struct Notification {
    std::string name;
    std::shared_ptr<void> object;
    std::any userInfo;

    // The object as the type the poster used (the notification's name tells which).
    template <typename T>
    std::shared_ptr<T> objectAs() const { return std::static_pointer_cast<T>(object); }
};

// The default notification centre. Posting is synchronous on the posting thread; observers run in
// registration order; an observer may remove itself or others during a post (a removed observer
// that has not run yet is not called); an observer whose owner has died is skipped.
class NotificationCenter {
public:
    using Token = std::uint64_t;
    using Handler = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    // sender: only notifications whose object is this very object (nullptr: any object).
    // owner: when given, the observer is skipped once the owner has died, and removeObserver(owner) removes it.
    Token addObserver(const std::string& name, const void* sender, Handler handler,
                      std::weak_ptr<const void> owner = {});
    void removeObserver(Token token);
    void removeObserver(const void* owner);                           // every observer of this owner
    void removeObserver(const void* owner, const std::string& name);  // this owner's observers of one name

    void post(const Notification& notification);
    void post(const std::string& name, std::shared_ptr<void> object = nullptr, std::any userInfo = {});

    void removeAll();  // tests

private:
    struct Entry {
        Token token;
        std::string name;
        const void* sender;
        Handler handler;
        bool hasOwner;
        std::weak_ptr<const void> owner;
        const void* ownerKey;
    };
    std::shared_ptr<Entry> find(Token token) const;

    mutable std::recursive_mutex mutex_;
    std::vector<std::shared_ptr<Entry>> entries_;
    Token next_ = 1;
};

}  // namespace platform
