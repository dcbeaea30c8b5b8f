/*
 * Maps file name extensions to uniform type identifiers, and identifiers to preferred MIME types,
 * using only the built-in table below. uniformTypeForFilenameExtension lower-cases its input and
 * scans the table in order. It matches whole words of each row's extension list through listHas.
 * preferredMimeTypeForUniformType scans the table for an exact identifier. The table is constant,
 * so lookups share no mutable state.
 */
#include "platform/core/UniformType.h"

#include <array>

#include "platform/core/Text.h"

namespace platform {

namespace {

// One row of the table; the views point at string literals, so every row lives for the whole
// program.
struct TypeEntry {
    std::string_view identifier;
    std::string_view extensions;  // blank-separated, lower case
    std::string_view mimeType;    // empty: the type has none
};

// Fixed, so that every machine gives the same answers: the host's MIME database is never asked.
constexpr std::array kTypes{
    // pages and code
    TypeEntry{"public.html", "html htm", "text/html"},
    TypeEntry{"com.netscape.javascript-source", "js mjs", "text/javascript"},
    TypeEntry{"public.css", "css", "text/css"},
    TypeEntry{"public.json", "json", "application/json"},
    TypeEntry{"org.webassembly.wasm", "wasm", "application/wasm"},
    TypeEntry{"public.plain-text", "txt text", "text/plain"},
    TypeEntry{"public.xml", "xml", "application/xml"},
    TypeEntry{"public.comma-separated-values-text", "csv", "text/csv"},
    // images
    TypeEntry{"public.jpeg", "jpg jpeg jpe", "image/jpeg"},
    TypeEntry{"public.png", "png", "image/png"},
    TypeEntry{"public.gif", "gif", "image/gif"},
    TypeEntry{"public.heic", "heic", "image/heic"},
    TypeEntry{"public.heif", "heif", "image/heif"},
    TypeEntry{"public.tiff", "tif tiff", "image/tiff"},
    TypeEntry{"public.bmp", "bmp", "image/bmp"},
    TypeEntry{"public.webp", "webp", "image/webp"},
    TypeEntry{"public.svg-image", "svg", "image/svg+xml"},
    TypeEntry{"com.microsoft.ico", "ico", "image/x-icon"},
    TypeEntry{"public.camera-raw-image", "dng raw", ""},
    // sound and video
    TypeEntry{"public.mp3", "mp3", "audio/mpeg"},
    TypeEntry{"org.xiph.ogg", "ogg oga", "audio/ogg"},
    TypeEntry{"com.microsoft.waveform-audio", "wav", "audio/wav"},
    TypeEntry{"public.m4a-audio", "m4a", ""},
    TypeEntry{"public.mpeg-4", "mp4", "video/mp4"},
    TypeEntry{"org.webmproject.webm", "webm", "video/webm"},
    TypeEntry{"public.movie", "mov qt", "video/quicktime"},
    // fonts
    TypeEntry{"public.truetype-ttf-font", "ttf", "font/ttf"},
    TypeEntry{"public.opentype-font", "otf", "font/otf"},
    TypeEntry{"org.w3.woff", "woff", "font/woff"},
    TypeEntry{"org.w3.woff2", "woff2", "font/woff2"},
    // documents and archives
    TypeEntry{"com.adobe.pdf", "pdf", "application/pdf"},
    TypeEntry{"public.zip-archive", "zip", "application/zip"},
};

// Whether word is one whole blank-separated item of list. For "jpg jpeg jpe" and "jpeg", "jpg"
// fails, the prefix "jpg " is dropped, and then "jpeg" matches. A partial word such as "jp"
// matches nothing, since only whole items are compared.
bool listHas(std::string_view list, std::string_view word) {
    while (!list.empty()) {
        const auto blank = list.find(' ');
        if (list.substr(0, blank) == word) return true;
        // This is the last item. Without the break, remove_prefix(npos + 1) would wrap to
        // remove_prefix(0), and the loop would never end.
        if (blank == std::string_view::npos) break;
        list.remove_prefix(blank + 1);
    }
    return false;
}

}  // namespace

std::string uniformTypeForFilenameExtension(std::string_view extension) {
    const std::string lower = toLower(extension);
    // An empty word, or one with a blank, can never equal a table item, so it skips the scan. ""
    // then yields "dyn.", and "PNG" finds "public.png".
    if (!lower.empty() && lower.find(' ') == std::string::npos)
        for (const auto& type : kTypes)
            if (listHas(type.extensions, lower)) return std::string(type.identifier);
    return "dyn." + lower;
}

std::optional<std::string> preferredMimeTypeForUniformType(std::string_view identifier) {
    for (const auto& type : kTypes)
        if (type.identifier == identifier && !type.mimeType.empty()) return std::string(type.mimeType);
    return std::nullopt;
}

}  // namespace platform
