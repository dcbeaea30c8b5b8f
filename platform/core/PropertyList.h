#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Error.h"
#include "platform/core/Json.h"

namespace platform {

// XML property lists to and from Json values:
//   <dict> object, <array> array, <string> text, <integer> integer, <real> double,
//   <true/> <false/> boolean, <data> Json binary (Base64 in the file), <date> text (as written).
// Json null has no property-list form: writing a value that holds one fails.

inline constexpr const char* kPropertyListErrorDomain = "PropertyListErrorDomain";

// The largest property-list file read (Info.plist, the preference file).
inline constexpr std::uint64_t kMaxPropertyListFileSize = 16 << 20;

// nullopt when the file is missing, cannot be read (FileManager::contentsOfFile refuses it: not a
// regular file, or larger than kMaxPropertyListFileSize), is not an XML property list, or when its
// containers nest deeper than kMaxNestingDepth. A file that is there but cannot be read, and one
// nested too deeply, is logged with its path; the reason it could not be read also goes to
// `readError`. Values nested deeper than kMaxNestingDepth are not written either.
[[nodiscard]] std::optional<Json> readPropertyList(const std::string& path, Error* readError = nullptr);
[[nodiscard]] std::optional<Json> parsePropertyList(std::string_view xml);

// The XML text of a value; nullopt when the value holds something a property list cannot.
[[nodiscard]] std::optional<std::string> serializePropertyList(const Json& value);
// Writes atomically (temporary file in the same folder, fsync, rename).
std::optional<Error> writePropertyList(const std::string& path, const Json& value);

}  // namespace platform
