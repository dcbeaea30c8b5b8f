/*
 * An engine plugin that stores every request, HTML string and script it is given and reports the
 * last loaded address. Two static switches, shared by all instances, decide what canLoadRequest
 * and initWithFrame answer. RefusingEngine turns down every request, and registerEngines registers
 * both classes by name.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/View.h"
#include "shell/BRSClassRegistry.h"
#include "shell/BRSPlugin.h"
#include "shell/BRSWebViewEngineProtocol.h"

// An engine that records what it is asked to load.
class RecordingEngine : public BRSPlugin, public BRSWebViewEngineProtocol {
public:
    // These are never reset here, so a test that changes either switch must set it back.
    static inline bool canLoad = true;
    static inline bool available = true;

    bool loadRequest(const platform::UrlRequest& request) override {
        requests.push_back(request);
        // A request without a URL leaves the previous address in place.
        if (request.url) url = request.url;
        return true;
    }
    bool loadHTMLString(const std::string& html, const std::optional<platform::Url>&) override {
        htmls.push_back(html);
        return true;
    }
    void evaluateJavaScript(const std::string& script, EvaluationCompletion completion) override {
        scripts.push_back(script);
        // The evaluation is answered at once with a null result and no error.
        if (completion) completion(nullptr, std::nullopt);
    }
    std::optional<platform::Url> URL() const override { return url; }
    bool canLoadRequest(const platform::UrlRequest&) const override { return canLoad; }
    bool initWithFrame(const platform::Rect& frame) override {
        view = std::make_shared<platform::View>(frame);
        // The view is made even when the engine reports itself unavailable.
        return available;
    }
    void updateWithInfo(const BRSWebViewEngineInfo&) override {}
    std::shared_ptr<platform::View> engineWebView() const override { return view; }
    void pluginInitialize() override { ++initializeCount; }

    std::vector<platform::UrlRequest> requests;
    std::vector<std::string> htmls;
    std::vector<std::string> scripts;
    std::optional<platform::Url> url;
    std::shared_ptr<platform::View> view;
    int initializeCount = 0;
};

class RefusingEngine : public RecordingEngine {
public:
    bool canLoadRequest(const platform::UrlRequest&) const override { return false; }
};

inline void registerEngines() {
    BRSClassRegistry::registerClass<RecordingEngine>("RecordingEngine");
    BRSClassRegistry::registerClass<RefusingEngine>("RefusingEngine");
}

