#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Error.h"
#include "platform/core/Url.h"
#include "platform/photos/PhotoLibrary.h"

namespace platform {

// The simulated photo library behind PhotoLibrary: a folder holding the items' files and
// "manifest.json", an array of {"id", "file", "filename", "uti", "date" (seconds since 1970)}, of
// which "id" and "file" are required, and whether the user allows access. An item whose file is
// missing is not found; with no folder set the library is empty. Process-wide, reset by
// resetProcessState (no folder, access allowed). Thread-safe: lookups read it on the library's thread.
class SimulatedPhotoLibrary {
public:
    static constexpr const char* kManifestName = "manifest.json";

    static SimulatedPhotoLibrary& shared();

    void setFolder(std::optional<std::string> folder);
    std::optional<std::string> folder() const;
    void setAuthorization(PhotoLibraryAuthorization authorization);
    PhotoLibraryAuthorization authorization() const;
    // Writes the item's bytes and its manifest entry (replacing one of the same identifier) into the
    // folder, which must be set; returns the item's URL.
    [[nodiscard]] std::optional<Url> addItem(const PhotoLibraryItem& item, std::string_view content,
                                             Error* error = nullptr);

private:
    SimulatedPhotoLibrary() = default;

    mutable std::mutex mutex_;  // also keeps to one manifest writer at a time
    std::optional<std::string> folder_;
    PhotoLibraryAuthorization authorization_ = PhotoLibraryAuthorization::Authorized;
};

}  // namespace platform
