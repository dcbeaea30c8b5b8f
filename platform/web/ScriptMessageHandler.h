#pragma once

#include <memory>
#include <string>

#include "platform/core/Json.h"
#include "platform/web/FrameInfo.h"

namespace platform {

class UserContentController;
class WebView;

// A message the page posted with window.webkit.messageHandlers.<name>.postMessage(body).
struct ScriptMessage {
    std::string name;
    Json body;  // the posted value as JSON (undefined arrives as null)
    FrameInfo frameInfo;
    std::weak_ptr<WebView> webView;
};

// Receives the page's messages for the names it is registered under. Each message is the handler's
// own: its body (which may hold megabytes of text) can be moved on rather than copied.
class ScriptMessageHandler {
public:
    virtual ~ScriptMessageHandler() = default;
    virtual void didReceiveScriptMessage(UserContentController& controller, ScriptMessage message) = 0;
};

}  // namespace platform
