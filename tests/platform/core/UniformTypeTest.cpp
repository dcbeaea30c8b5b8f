#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/core/UniformType.h"

using namespace platform;

namespace {

TEST(UniformTypeTest, ExtensionsTypesAndMimeTypes) {
    struct Case {
        const char* extension;
        const char* identifier;
        std::optional<std::string> mimeType;
    } cases[] = {
        {"jpg", "public.jpeg", "image/jpeg"},
        {"JPEG", "public.jpeg", "image/jpeg"},
        {"png", "public.png", "image/png"},
        {"mov", "public.movie", "video/quicktime"},
        {"js", "com.netscape.javascript-source", "text/javascript"},
        {"mjs", "com.netscape.javascript-source", "text/javascript"},
        {"wasm", "org.webassembly.wasm", "application/wasm"},
        {"CSS", "public.css", "text/css"},
        {"wav", "com.microsoft.waveform-audio", "audio/wav"},
        {"woff2", "org.w3.woff2", "font/woff2"},
        {"ico", "com.microsoft.ico", "image/x-icon"},
        // Known types without a MIME type of their own.
        {"m4a", "public.m4a-audio", std::nullopt},
        {"dng", "public.camera-raw-image", std::nullopt},
        // Unknown extensions get dynamic identifiers, which have none.
        {"wave", "dyn.wave", std::nullopt},
        {"tar.gz", "dyn.tar.gz", std::nullopt},
        {"", "dyn.", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::string identifier = uniformTypeForFilenameExtension(c.extension);
        EXPECT_EQ(identifier, c.identifier) << c.extension;
        EXPECT_EQ(preferredMimeTypeForUniformType(identifier), c.mimeType) << c.extension;
    }
    EXPECT_EQ(preferredMimeTypeForUniformType("public.unknown"), std::nullopt);
}

}  // namespace
