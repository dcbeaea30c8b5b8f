#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/core/Error.h"
#include "platform/photos/PhotoLibraryError.h"

namespace platform {

// One stored form of a photo-library item: its size, file name, uniform type identifier and bytes.
// Immutable; safe to use from any thread.
class AssetRepresentation {
public:
    AssetRepresentation(std::string path, std::uint64_t size, std::string filename, std::string uniformTypeIdentifier);

    std::uint64_t size() const { return size_; }
    const std::string& filename() const { return filename_; }
    const std::string& uniformTypeIdentifier() const { return uniformTypeIdentifier_; }

    // Copies up to `length` bytes, from `offset` on, into `buffer` and returns how many it copied:
    // fewer at the end of the item, 0 at or past it. On a failure to read it returns 0 and sets the
    // error.
    std::size_t getBytes(std::uint8_t* buffer, std::uint64_t offset, std::size_t length, Error* error = nullptr) const;

private:
    std::string path_;
    std::uint64_t size_;
    std::string filename_;
    std::string uniformTypeIdentifier_;
};

}  // namespace platform
