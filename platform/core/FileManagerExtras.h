#pragma once

#include <optional>
#include <string>

#include "platform/core/Error.h"

namespace platform {

// Puts the item (file or folder) at `replacement` in the place of `destination` in one atomic step,
// so that `destination` always holds either its old or its new content, also when the process dies
// half-way. Both paths must lie in the same file system (keep the replacement next to the
// destination). When `destination` existed, its old content is left at `replacement` for the
// caller to remove, and `*oldContentLeft` is set; otherwise `replacement` is gone.
// Where the file system cannot exchange two items, a folder is replaced in two renames.
std::optional<Error> replaceItemAtomically(const std::string& destination, const std::string& replacement,
                                           bool* oldContentLeft);

}  // namespace platform
