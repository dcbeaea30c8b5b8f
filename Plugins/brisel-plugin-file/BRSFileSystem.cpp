#include "Plugins/brisel-plugin-file/BRSFileSystem.h"

std::string BRSFileSystem::lastPathComponent(const std::string& path) {
    std::string_view text = path;
    while (text.size() > 1 && text.back() == '/') text.remove_suffix(1);
    if (text == "/") return "/";
    const auto slash = text.rfind('/');
    return std::string(slash == std::string_view::npos ? text : text.substr(slash + 1));
}

BRSPluginResult::Ptr BRSFileSystem::ioError(std::int32_t error) {
    return BRSPluginResult::resultWithStatusMessageAsInt(BRSCommandStatusIOError, error);
}

BRSPluginResult::Ptr BRSFileSystem::error(std::int32_t error) {
    return BRSPluginResult::resultWithStatusMessageAsInt(BRSCommandStatusError, error);
}

std::optional<std::string> BRSFileSystem::transformedUrlText(std::optional<platform::Url> url) const {
    if (!url) return std::nullopt;
    if (urlTransformer_) url = urlTransformer_(*url);
    return url->absoluteString();
}
