/*
 * Maps file-name extensions to uniform type identifiers, and those identifiers to MIME types, each
 * by a linear scan of one fixed table. An extension matches only as a whole word of an entry's
 * blank-separated list, so the first entry that lists it wins. An extension that matches no entry
 * becomes a dynamic identifier.
 */
#include "platform/photos/UniformType.h"

#include <array>

#include "platform/core/Text.h"

namespace platform {

namespace {

struct TypeEntry {
    std::string_view identifier;
    std::string_view extensions;  // blank-separated, lower case
    std::string_view mimeType;    // empty: the type has none
};

constexpr std::array kTypes{
    TypeEntry{"public.jpeg", "jpg jpeg jpe", "image/jpeg"},
    TypeEntry{"public.png", "png", "image/png"},
    TypeEntry{"public.gif", "gif", "image/gif"},
    TypeEntry{"public.heic", "heic", "image/heic"},
    TypeEntry{"public.heif", "heif", "image/heif"},
    TypeEntry{"public.tiff", "tif tiff", "image/tiff"},
    TypeEntry{"public.bmp", "bmp", "image/bmp"},
    TypeEntry{"public.webp", "webp", "image/webp"},
    TypeEntry{"public.svg-image", "svg", "image/svg+xml"},
    TypeEntry{"public.camera-raw-image", "dng raw", ""},
    TypeEntry{"public.mpeg-4", "mp4", "video/mp4"},
    TypeEntry{"public.movie", "mov qt", "video/quicktime"},
    TypeEntry{"public.mp3", "mp3", "audio/mpeg"},
    TypeEntry{"public.m4a-audio", "m4a", ""},
    TypeEntry{"public.html", "html htm", "text/html"},
    TypeEntry{"public.plain-text", "txt text", "text/plain"},
    TypeEntry{"public.javascript", "js", "text/javascript"},
    TypeEntry{"public.json", "json", "application/json"},
    TypeEntry{"public.xml", "xml", "application/xml"},
    TypeEntry{"public.pdf", "pdf", "application/pdf"},
    TypeEntry{"public.zip-archive", "zip", "application/zip"},
};

// Whole-word test: it splits the list at each blank and compares every piece. So "jpe" matches
// "jpg jpeg jpe" only at the third piece, and "jp" matches nothing.
bool listHas(std::string_view list, std::string_view word) {
    while (!list.empty()) {
        const auto blank = list.find(' ');
        if (list.substr(0, blank) == word) return true;
        if (blank == std::string_view::npos) break;
        list.remove_prefix(blank + 1);
    }
    return false;
}

}  // namespace

std::string uniformTypeForFilenameExtension(std::string_view extension) {
    const std::string lower = toLower(extension);
    // An empty extension, or one holding a blank, skips the scan and goes straight to the dynamic
    // form; for example "" gives "dyn.".
    if (!lower.empty() && lower.find(' ') == std::string::npos)
        for (const auto& type : kTypes)
            if (listHas(type.extensions, lower)) return std::string(type.identifier);
    return "dyn." + lower;
}

std::optional<std::string> preferredMimeTypeForUniformType(std::string_view identifier) {
    // Entries with no MIME type (camera raw images, m4a audio) and identifiers outside the table,
    // dyn. ones included, give nullopt.
    for (const auto& type : kTypes)
        if (type.identifier == identifier && !type.mimeType.empty()) return std::string(type.mimeType);
    return std::nullopt;
}

}  // namespace platform
