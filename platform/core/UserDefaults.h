#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Json.h"

namespace platform {

// The standard user defaults: a registration domain kept in memory and the application domain,
// persisted in the app's preference file (AppContainer::preferenceFilePath(), an XML property
// list). The application domain is read on first use (and again when the current container
// changes) and written atomically after every change. Thread-safe.
class UserDefaults {
public:
    static UserDefaults& standard();

    // Merges the object's keys into the registration domain (not saved).
    void registerDefaults(const Json& object);

    // Application domain first, then the registration domain.
    std::optional<Json> objectForKey(std::string_view key) const;
    // Texts as they are, numbers (booleans as 1 and 0) as decimal text; anything else: nullopt.
    std::optional<std::string> stringForKey(std::string_view key) const;
    // Booleans; numbers (non-zero is true); texts by the platform's text-to-boolean rule
    // (textBoolValue: "YES", "true", "1" are true); anything else or absent: false.
    bool boolForKey(std::string_view key) const;

    // Stores into the application domain and saves; a null value removes the key. A value that a
    // property list cannot hold (a null inside it) is refused and logged; nothing changes.
    void setObject(std::string_view key, Json value);
    void removeObjectForKey(std::string_view key);

    // Writes changes that could not be saved yet; with none pending, re-reads the file so that
    // changes made to it by others are seen. False when a pending write failed again.
    bool synchronize();

    // Both domains merged (application domain wins).
    Json dictionaryRepresentation() const;

    void reset();  // forgets both domains in memory (process reset); the file stays

private:
    UserDefaults();
    void loadIfNeeded() const;  // with mutex_ held
    bool save();                // with mutex_ held

    mutable std::mutex mutex_;
    Json registration_ = Json::object();
    mutable Json application_ = Json::object();
    mutable std::optional<std::string> loadedPath_;  // the file the application domain came from
    mutable bool dirty_ = false;  // changes not yet saved
};

}  // namespace platform
