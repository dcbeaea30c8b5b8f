#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Error.h"
#include "platform/core/FileManager.h"
#include "platform/core/Url.h"
#include "platform/photos/Asset.h"
#include "platform/photos/PhotoLibraryError.h"

namespace platform {

// The scheme of the photo library's item URLs.
inline constexpr std::string_view kPhotoLibraryScheme = "assets-library";

enum class PhotoLibraryAuthorization { Authorized, Denied };

// One item of the simulated library's manifest.
struct PhotoLibraryItem {
    std::string identifier;                            // the "id" of the item's URL
    std::string file;                                  // path of its bytes, relative to the library folder
    std::optional<std::string> filename;               // default: the last component of `file`
    std::optional<std::string> uniformTypeIdentifier;  // default: by the file name's extension
    std::optional<FileTime> date;
};

// The photo library. Items are named by URLs of the form
//   assets-library://asset/<file>?id=<identifier>&ext=<extension>
// and looked up asynchronously; a lookup ends in exactly one of three outcomes: found, not found
// (no item has that URL) or failed (for example when the user has denied access). The answer comes
// on the photo library's own thread, never on the asking one. What the library holds is the
// simulated library's (SimulatedPhotoLibrary.h).
class PhotoLibrary {
public:
    using ResultHandler = std::function<void(std::shared_ptr<const Asset> asset)>;  // nullptr: not found
    using FailureHandler = std::function<void(const Error& error)>;

    // A library object holds nothing; make one per request.
    PhotoLibrary() = default;

    // Thread-safe. Exactly one handler runs, once, on the photo library's thread.
    void assetForUrl(const Url& url, ResultHandler result, FailureHandler failure) const;

    // The URL of an item: "assets-library://asset/asset.<EXT>?id=<identifier>&ext=<EXT>", EXT being
    // the upper-cased extension of the item's file name.
    static Url urlForItem(const PhotoLibraryItem& item);

    // Blocks until the library's thread has answered every lookup asked so far (tests).
    static void waitUntilIdle();
};

}  // namespace platform
