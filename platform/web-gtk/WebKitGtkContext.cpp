#include "platform/web-gtk/WebKitGtkContext.h"

#include <map>
#include <vector>

#include <webkit2/webkit2.h>

#include "platform/core/AppContainer.h"
#include "platform/core/Process.h"
#include "platform/web/ProcessPool.h"

namespace platform {
namespace {

// A strong reference to a GObject.
struct ContextRef {
    WebKitWebContext* context = nullptr;
    ContextRef() = default;
    explicit ContextRef(WebKitWebContext* adopted) : context(adopted) {}
    ContextRef(ContextRef&& other) noexcept : context(other.context) { other.context = nullptr; }
    ContextRef& operator=(ContextRef&& other) noexcept {
        std::swap(context, other.context);
        return *this;
    }
    ~ContextRef() {
        if (context) g_object_unref(context);
    }
};

struct PoolContext {
    std::weak_ptr<ProcessPool> pool;
    ContextRef context;
};

struct Contexts {
    std::map<const ProcessPool*, PoolContext> pools;
    ContextRef legacy;
};

Contexts& contexts() {
    static Contexts* state = [] {
        registerProcessReset([] {
            contexts().pools.clear();
            contexts().legacy = ContextRef();
        });
        return new Contexts();
    }();
    return *state;
}

// A new web context keeping its website data under `name` in the app container.
WebKitWebContext* makeContext(const std::string& name) {
    auto container = AppContainer::current();
    if (!container) return webkit_web_context_new_ephemeral();
    const std::string data = container->libraryPath() + "/WebKit/" + name;
    const std::string cache = container->cachesPath() + "/WebKit/" + name;
    WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
    g_object_unref(manager);
    return context;
}

}  // namespace

WebKitWebContext* WebKitGtkContext::forProcessPool(const std::shared_ptr<ProcessPool>& pool) {
    auto& pools = contexts().pools;
    std::erase_if(pools, [](const auto& entry) { return entry.second.pool.expired(); });
    if (!pool) return nullptr;
    auto it = pools.find(pool.get());
    if (it == pools.end())
        it = pools.emplace(pool.get(), PoolContext{pool, ContextRef(makeContext("WebView"))}).first;
    return it->second.context.context;
}

WebKitWebContext* WebKitGtkContext::legacy() {
    auto& legacy = contexts().legacy;
    if (!legacy.context) legacy = ContextRef(makeContext("LegacyWebView"));
    return legacy.context;
}

const std::string& WebKitGtkContext::engineUserAgent() {
    static const std::string text = [] {
        WebKitSettings* settings = webkit_settings_new();
        std::string agent = webkit_settings_get_user_agent(settings);
        g_object_unref(settings);
        return agent;
    }();
    return text;
}

}  // namespace platform
