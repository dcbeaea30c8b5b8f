#include "platform/ui/UrlCache.h"

#include "platform/core/Process.h"

namespace platform {
namespace {

// The platform's default shared cache: 512 KiB in memory, 10 MiB on disk.
std::shared_ptr<UrlCache> makeDefault() { return std::make_shared<UrlCache>(512 * 1024, 10 * 1024 * 1024, ""); }

std::shared_ptr<UrlCache>& sharedCache() {
    static std::shared_ptr<UrlCache> cache = [] {
        registerProcessReset([] { sharedCache() = makeDefault(); });
        return makeDefault();
    }();
    return cache;
}

}  // namespace

std::shared_ptr<UrlCache> UrlCache::shared() { return sharedCache(); }

void UrlCache::setShared(std::shared_ptr<UrlCache> cache) { sharedCache() = cache ? std::move(cache) : makeDefault(); }

}  // namespace platform
