/*
 * Keeps an app-private folder tree under one root, plus one process-wide current container behind
 * a mutex. current() builds the default container on first use: its root is the XDG data folder
 * plus the main bundle's storage name, and its folders are created outside the lock. setCurrent()
 * creates the folders first and then installs the container. Both first register, once, a
 * process-reset hook that drops the stored container so that the next current() builds it again.
 * The path getters only append fixed suffixes to the trimmed root.
 */
#include "platform/core/AppContainer.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <pwd.h>
#include <unistd.h>

#include "platform/core/Bundle.h"
#include "platform/core/FileManager.h"
#include "platform/core/Log.h"
#include "platform/core/Process.h"

namespace platform {
namespace {

std::mutex currentMutex;
// Shared, so a caller keeps the container it got even after setCurrent or a reset replaces the
// stored one.
std::shared_ptr<const AppContainer> currentContainer;  // guarded by currentMutex

void registerReset() {
    // The static's initialiser runs once even with concurrent callers, so the reset hook is
    // registered once per process.
    static bool registered = [] {
        registerProcessReset([] {
            std::lock_guard lock(currentMutex);
            currentContainer.reset();
        });
        return true;
    }();
    (void)registered;
}

// The name the app's storage goes by: the main bundle's identifier when it has a usable one.
std::string storageName() {
    auto bundle = Bundle::main();
    if (auto identifier = bundle->bundleIdentifier(); identifier && AppContainer::isPlainName(*identifier))
        return *identifier;
    if (auto executable = bundle->executableName(); executable && AppContainer::isPlainName(*executable))
        return *executable;
    return "app";
}

std::string homeFolder() {
    // An empty HOME counts as unset; the password database is tried next, and "/" is the last
    // resort.
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const struct passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) return entry->pw_dir;
    return "/";
}

}  // namespace

// Trailing slashes are dropped: "/srv/app//" becomes "/srv/app", while "/" keeps its one slash.
AppContainer::AppContainer(std::string root) : root_(std::move(root)) {
    while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
}

bool AppContainer::isPlainName(std::string_view name) {
    // Refused so that a name used as a single path component can never be empty or climb to a
    // parent folder.
    if (name.empty() || name == "." || name == "..") return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
               c == '_';
    });
}

std::string AppContainer::documentsPath() const { return root_ + "/Documents"; }
std::string AppContainer::libraryPath() const { return root_ + "/Library"; }
std::string AppContainer::cachesPath() const { return root_ + "/Library/Caches"; }
std::string AppContainer::preferencesPath() const { return root_ + "/Library/Preferences"; }
std::string AppContainer::tmpPath() const { return root_ + "/tmp"; }

// The storage name is looked up on each call, so a later Bundle::setMain changes the file this
// returns.
std::string AppContainer::preferenceFilePath() const { return preferencesPath() + "/" + storageName() + ".plist"; }

bool AppContainer::isOwnTemporaryFolder(const std::string& folder) const {
    namespace fs = std::filesystem;
    // An exact text match comes first: a trailing slash or another spelling of the same folder
    // fails here.
    if (folder != tmpPath()) return false;
    std::error_code error;
    // symlink_status does not follow links, so a link named tmp fails even when it points to a
    // folder; a lookup error also gives false.
    if (!fs::is_directory(fs::symlink_status(folder, error))) return false;
    const fs::path root = fs::canonical(root_, error);
    // A root that resolves to the file system's root, for example through a link to "/", is
    // refused.
    if (error || root == root.root_path()) return false;
    const fs::path resolved = fs::canonical(folder, error);
    // Resolved paths are compared, so a tmp that is really elsewhere through links does not pass.
    return !error && resolved == root / "tmp";
}

std::optional<Error> AppContainer::createFolders() const {
    // Library needs no entry of its own: creating Library/Caches with intermediates creates it,
    // and the root, first.
    for (const auto& folder : {documentsPath(), cachesPath(), preferencesPath(), tmpPath()}) {
        if (auto error = FileManager::createDirectory(folder, true)) return error;
    }
    return std::nullopt;
}

std::string AppContainer::defaultRoot(std::string_view name) {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // Relative values are invalid and ignored, as the XDG rules say.
    std::string base = dataHome && dataHome[0] == '/' ? std::string(dataHome) : homeFolder() + "/.local/share";
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    // For example, XDG_DATA_HOME "/data/" and name "notes" give "/data/notes".
    return base + "/" + std::string(name);
}

std::shared_ptr<const AppContainer> AppContainer::current() {
    registerReset();
    std::shared_ptr<const AppContainer> made;
    {
        std::lock_guard lock(currentMutex);
        // Checked and stored under one lock, so two first callers share a single container.
        if (currentContainer) return currentContainer;
        made = std::make_shared<const AppContainer>(defaultRoot(storageName()));
        currentContainer = made;
    }
    // A failure to create the folders is only logged; the container is returned and stays
    // installed.
    if (auto error = made->createFolders()) log("Could not create the app's folders: " + error->description);
    return made;
}

std::optional<Error> AppContainer::setCurrent(std::shared_ptr<const AppContainer> container) {
    registerReset();
    // Folders are created before the lock is taken. A null container is stored too, which makes
    // the next current() build the default again.
    auto error = container ? container->createFolders() : std::nullopt;
    std::lock_guard lock(currentMutex);
    currentContainer = std::move(container);
    return error;
}

std::string temporaryDirectory() { return AppContainer::current()->tmpPath(); }

}  // namespace platform
