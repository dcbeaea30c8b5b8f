/*
 * Reads an item's bytes from its file on demand: each getBytes call opens the file, reads at an
 * explicit offset and closes it, so calls from several threads share no descriptor or file
 * position.
 */
#include "platform/photos/AssetRepresentation.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

AssetRepresentation::AssetRepresentation(std::string path, std::uint64_t size, std::string filename,
                                         std::string uniformTypeIdentifier)
    : path_(std::move(path)),
      size_(size),
      filename_(std::move(filename)),
      uniformTypeIdentifier_(std::move(uniformTypeIdentifier)) {}

std::size_t AssetRepresentation::getBytes(std::uint8_t* buffer, std::uint64_t offset, std::size_t length,
                                          Error* error) const {
    auto fail = [&](int err) -> std::size_t {
        if (error)
            *error = Error{kPhotoLibraryErrorDomain, kPhotoLibraryErrorReadFailed,
                           "Could not read the item: " + std::string(std::strerror(err))};
        return 0;
    };
    // These cases return 0 without touching error.
    if (!buffer || length == 0 || offset >= size_) return 0;
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(errno);
    std::size_t done = 0;
    int err = 0;
    while (done < length) {
        // pread may copy fewer bytes than asked, so the loop goes on from where it stopped; with a
        // 100-byte file, offset 90 and length 20 copy 10 bytes, then pread returns 0.
        const ssize_t n = ::pread(fd, buffer + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            break;
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // A failure partway returns 0 even when some bytes were already copied.
    if (err) return fail(err);
    return done;
}

}  // namespace platform
