#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/web/WebViewUIDelegate.h"

namespace platform {
class AlertController;
}

// Shows the page's alert(), confirm() and prompt() as native alert panels titled with `title`.
// A button first answers the page, then the panel dismisses itself. Main thread only.
class BRSWKWebViewUIDelegate : public platform::WebViewUIDelegate {
public:
    explicit BRSWKWebViewUIDelegate(std::optional<std::string> title) : title_(std::move(title)) {}

    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> title) { title_ = std::move(title); }

    void runJavaScriptAlertPanel(platform::WebView& webView, const std::string& message,
                                 const platform::FrameInfo& frame, platform::AlertPanelCompletion completion) override;
    void runJavaScriptConfirmPanel(platform::WebView& webView, const std::string& message,
                                   const platform::FrameInfo& frame,
                                   platform::ConfirmPanelCompletion completion) override;
    void runJavaScriptTextInputPanel(platform::WebView& webView, const std::string& prompt,
                                     const std::optional<std::string>& defaultText, const platform::FrameInfo& frame,
                                     platform::TextInputPanelCompletion completion) override;

private:
    std::optional<std::string> title_;
};
