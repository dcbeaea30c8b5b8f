#pragma once

namespace platform {

// Errors of the photo library.
inline constexpr const char* kPhotoLibraryErrorDomain = "PhotoLibraryErrorDomain";
inline constexpr long kPhotoLibraryErrorAccessDenied = 1;    // the user has not allowed access
inline constexpr long kPhotoLibraryErrorUnavailable = 2;     // the library's records cannot be read
inline constexpr long kPhotoLibraryErrorReadFailed = 3;      // an item's bytes cannot be read

}  // namespace platform
