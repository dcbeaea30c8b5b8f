#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Error.h"

namespace platform {

// The app-private folder tree:
//   <root>/Documents, <root>/Library, <root>/Library/Caches, <root>/Library/Preferences, <root>/tmp.
// Its tmp/ is the process's temporary folder (temporaryDirectory()); the system /tmp is never handed out.
class AppContainer {
public:
    explicit AppContainer(std::string root);  // trailing slashes dropped; nothing is created

    const std::string& root() const { return root_; }
    std::string documentsPath() const;
    std::string libraryPath() const;
    std::string cachesPath() const;
    std::string preferencesPath() const;
    std::string tmpPath() const;
    // The app's own preference file: Library/Preferences/<bundle identifier>.plist, where the
    // main bundle's identifier stands in (its executable name, or "app", when it has none or
    // when it is no plain name).
    std::string preferenceFilePath() const;

    // Whether a name can stand in a path as one folder or file name: letters, digits, ".", "-"
    // and "_" only, not empty, and neither "." nor "..".
    static bool isPlainName(std::string_view name);

    // Whether `folder` is this container's own tmp/: that path, a real folder (not a symbolic
    // link) directly inside the root, with a root other than "/".
    bool isOwnTemporaryFolder(const std::string& folder) const;

    // Creates the root and every folder above (existing ones are fine).
    std::optional<Error> createFolders() const;

    // $XDG_DATA_HOME/<name>, or ~/.local/share/<name> when XDG_DATA_HOME is unset or not absolute.
    static std::string defaultRoot(std::string_view name);

    // The process's container. When none was set, the default one for the main bundle
    // (defaultRoot of its identifier) is made and its folders created on first use.
    static std::shared_ptr<const AppContainer> current();
    // Installs the container and creates its folders; the error, if any, tells what failed (the
    // container is installed anyway).
    static std::optional<Error> setCurrent(std::shared_ptr<const AppContainer> container);

private:
    std::string root_;
};

// The process's temporary folder: the current container's tmp/.
std::string temporaryDirectory();

}  // namespace platform
