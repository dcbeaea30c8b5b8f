#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Uniform type identifiers: the platform's names of data formats ("public.jpeg"), looked up by
// file name extension, with their preferred MIME types. Thread-safe.

// The identifier of an extension (without the dot, any case). An extension the platform does not
// know gets a dynamic identifier of its own ("dyn." and the lower-cased extension), which has no
// MIME type; so does the empty extension.
std::string uniformTypeForFilenameExtension(std::string_view extension);

// The preferred MIME type of an identifier; nullopt for a type without one (a dynamic identifier,
// "public.camera-raw-image", "public.m4a-audio") and for an identifier the platform does not know.
std::optional<std::string> preferredMimeTypeForUniformType(std::string_view identifier);

}  // namespace platform
