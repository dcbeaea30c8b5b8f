/*
 * Keeps the standard user defaults behind one mutex: reads merge the file-backed application
 * domain over the in-memory registration domain, and each change is written back at once. Every
 * locked call first runs loadIfNeeded, which rereads whenever the container's preference path
 * differs from the one last read; save writes that same path. A failed write leaves dirty_ set for
 * synchronize to retry.
 */
#include "platform/core/UserDefaults.h"

#include "platform/core/AppContainer.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/core/Process.h"
#include "platform/core/PropertyList.h"
#include "platform/core/Text.h"

namespace platform {

UserDefaults& UserDefaults::standard() {
    // Created once, on first use, and never deleted; the hook registered here clears it at each
    // process reset.
    static UserDefaults* defaults = [] {
        auto* created = new UserDefaults();
        registerProcessReset([created] { created->reset(); });
        return created;
    }();
    return *defaults;
}

UserDefaults::UserDefaults() = default;

void UserDefaults::loadIfNeeded() const {
    std::string path = AppContainer::current()->preferenceFilePath();
    // A different or unset path reloads, so switching containers brings in that container's
    // defaults.
    if (loadedPath_ == path) return;
    auto stored = readPropertyList(path);
    // A missing, unreadable or non-dictionary file gives an empty domain rather than an error.
    application_ = stored && stored->is_object() ? std::move(*stored) : Json::object();
    loadedPath_ = std::move(path);
    dirty_ = false;
}

bool UserDefaults::save() {
    if (auto error = writePropertyList(*loadedPath_, application_)) {
        dirty_ = true;
        log("Could not save the user defaults: " + error->description);
        return false;
    }
    dirty_ = false;
    return true;
}

void UserDefaults::registerDefaults(const Json& object) {
    if (!object.is_object()) return;
    std::lock_guard lock(mutex_);
    // A later registration overwrites the earlier value of the same key; other keys stay.
    for (const auto& [key, value] : object.items()) registration_[key] = value;
}

std::optional<Json> UserDefaults::objectForKey(std::string_view key) const {
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    if (auto it = application_.find(key); it != application_.end()) return *it;
    if (auto it = registration_.find(key); it != registration_.end()) return *it;
    return std::nullopt;
}

std::optional<std::string> UserDefaults::stringForKey(std::string_view key) const {
    auto value = objectForKey(key);
    if (!value) return std::nullopt;
    if (value->is_string()) return value->get<std::string>();
    // true gives "1", and a number such as 2.5 gives "2.5" through dump.
    if (value->is_boolean()) return value->get<bool>() ? "1" : "0";
    if (value->is_number()) return value->dump();
    return std::nullopt;
}

bool UserDefaults::boolForKey(std::string_view key) const {
    auto value = objectForKey(key);
    if (!value) return false;
    if (value->is_boolean()) return value->get<bool>();
    // 0 and 0.0 are false; -1 and 0.5 are true.
    if (value->is_number()) return value->get<double>() != 0;
    if (value->is_string()) return textBoolValue(value->get_ref<const std::string&>());
    return false;
}

void UserDefaults::setObject(std::string_view key, Json value) {
    if (value.is_null()) {
        removeObjectForKey(key);
        return;
    }
    // Checked before storing: one value the file cannot hold would keep every later change unsaved.
    if (!serializePropertyList(value)) {
        log(format("Could not store a value for the key '%@' in the user defaults: it has no property-list form.",
                   std::string(key)));
        return;
    }
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    application_[std::string(key)] = std::move(value);
    // A failed save is logged and leaves the change in memory with dirty_ set.
    save();
}

void UserDefaults::removeObjectForKey(std::string_view key) {
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    auto it = application_.find(key);
    if (it == application_.end()) return;
    application_.erase(it);
    save();
}

bool UserDefaults::synchronize() {
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    // A pending change is written rather than reread, so the file's older contents do not
    // overwrite it.
    if (dirty_) return save();
    loadedPath_.reset();  // nothing pending: take in what others wrote to the file
    loadIfNeeded();
    return true;
}

Json UserDefaults::dictionaryRepresentation() const {
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    Json merged = registration_;
    // Registration {a:1, b:2} with application {b:3} gives {a:1, b:3}.
    for (const auto& [key, value] : application_.items()) merged[key] = value;
    return merged;
}

void UserDefaults::reset() {
    std::lock_guard lock(mutex_);
    registration_ = Json::object();
    application_ = Json::object();
    loadedPath_.reset();
    dirty_ = false;
}

}  // namespace platform
