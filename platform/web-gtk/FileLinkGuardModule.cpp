// The module the engine loads into each web content process of the older web view (its own shared
// library, built from this file and the path rule alone). The engine reads `file:` URLs itself in
// that process; here, a load of a path below one of the app's file roots (as text) that leads out
// of it once its links are resolved is cancelled before it starts, and fails as a load of a
// missing file does. Every other load goes on untouched. The roots come from the app as an array
// of (path, resolved path) byte strings: as the initialization data when the process starts, and
// in a message whenever they change (FileLinkGuard.h).
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <webkit2/webkit-web-extension.h>

#include "platform/core/RootFolder.h"
#include "platform/web-gtk/FileLinkGuard.h"

namespace {

using platform::RootFolder;
namespace guard = platform::fileLinkGuard;

std::vector<RootFolder>& roots() {
    static auto* list = new std::vector<RootFolder>();  // lives as long as the process
    return *list;
}

// The path of a `file:` URL (any host, no query or fragment) with its escapes decoded; nullopt for
// a path that cannot be decoded (a bad escape, an escaped NUL or "/"), which the engine would not
// read as written either.
std::optional<std::string> filePath(std::string_view uri) {
    std::string_view rest = uri.substr(std::strlen("file:"));
    if (rest.starts_with("//")) {
        const auto slash = rest.find('/', 2);
        rest = slash == std::string_view::npos ? std::string_view("/") : rest.substr(slash);
    }
    rest = rest.substr(0, rest.find_first_of("?#"));
    const std::string escaped(rest);
    char* decoded = g_uri_unescape_segment(escaped.c_str(), nullptr, "/");
    if (!decoded) return std::nullopt;
    std::string path(decoded);
    g_free(decoded);
    return path;
}

// Whether the engine must not send the request: a `file:` load that leads out of a root.
bool leadsOutOfARoot(const char* uri) {
    if (!uri || g_ascii_strncasecmp(uri, "file:", std::strlen("file:")) != 0) return false;
    const auto path = filePath(uri);
    if (!path) return true;
    for (const auto& root : roots())
        if (root.leadsOut(*path)) return true;
    return false;
}

gboolean sendRequest(WebKitWebPage*, WebKitURIRequest* request, WebKitURIResponse*, gpointer) {
    return leadsOutOfARoot(webkit_uri_request_get_uri(request)) ? TRUE : FALSE;
}

// Replaces the roots with those of `data`; false (keeping them) when it is no list of roots.
bool takeRoots(GVariant* data) {
    if (!data || !g_variant_is_of_type(data, G_VARIANT_TYPE(guard::kRootsType))) return false;
    roots().clear();
    GVariantIter iter;
    g_variant_iter_init(&iter, data);
    // Borrowed from `data`, which outlives the loop (g_variant_iter_loop would free them).
    const char* path = nullptr;
    const char* resolved = nullptr;
    while (g_variant_iter_next(&iter, "(^&ay^&ay)", &path, &resolved))
        if (path[0] == '/' && resolved[0] == '/') roots().push_back(RootFolder{path, resolved});
    return true;
}

gboolean messageReceived(WebKitWebExtension*, WebKitUserMessage* message, gpointer) {
    if (g_strcmp0(webkit_user_message_get_name(message), guard::kRootsMessage) != 0) return FALSE;
    takeRoots(webkit_user_message_get_parameters(message));
    return TRUE;
}

void pageCreated(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
    g_signal_connect(page, "send-request", G_CALLBACK(sendRequest), nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension* extension,
                                                                                 GVariant* data) {
    if (!takeRoots(data)) g_warning("The file link guard got no list of roots: it lets every file load through");
    g_signal_connect(extension, "page-created", G_CALLBACK(pageCreated), nullptr);
    g_signal_connect(extension, "user-message-received", G_CALLBACK(messageReceived), nullptr);
}
