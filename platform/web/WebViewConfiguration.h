#pragma once

#include <memory>

#include "platform/web/ProcessPool.h"
#include "platform/web/UserContentController.h"
#include "platform/web/WebPreferences.h"

namespace platform {

// How a newer web view is set up. A value: a web view keeps its own copy. The pool, the user
// content controller and the preferences are shared objects, so changing them through any copy
// reaches every web view made with them. A default configuration has fresh ones of each.
struct WebViewConfiguration {
    std::shared_ptr<ProcessPool> processPool = std::make_shared<ProcessPool>();
    std::shared_ptr<UserContentController> userContentController = std::make_shared<UserContentController>();
    std::shared_ptr<WebPreferences> preferences = std::make_shared<WebPreferences>();

    bool allowsInlineMediaPlayback = false;
    bool mediaPlaybackRequiresUserAction = true;
    bool allowsAirPlayForMediaPlayback = true;
    // The page is drawn only once it has fully loaded.
    bool suppressesIncrementalRendering = false;
};

}  // namespace platform
