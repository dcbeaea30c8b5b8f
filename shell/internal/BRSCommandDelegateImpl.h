#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Regex.h"
#include "shell/BRSCommandDelegate.h"

class BRSCommandQueue;
class BRSPluginHost;

// The shell's command delegate: validates callback ids, builds answer scripts and evaluates
// script in the page on the main thread, feeding returned command text into the command queue.
class BRSCommandDelegateImpl : public BRSCommandDelegate, public std::enable_shared_from_this<BRSCommandDelegateImpl> {
public:
    BRSCommandDelegateImpl() = default;
    ~BRSCommandDelegateImpl() override = default;

    virtual void initWithViewController(const std::shared_ptr<BRSPluginHost>& viewController);

    bool isValidCallbackId(const std::optional<std::string>& callbackId) const;

    std::optional<std::string> pathForResource(const std::string& resourcePath) override;
    std::shared_ptr<BRSPlugin> getCommandInstance(const std::string& pluginName) override;
    void sendPluginResult(const BRSPluginResult& result, const std::optional<std::string>& callbackId) override;
    void evalJs(const std::string& js) override;
    void evalJs(const std::string& js, bool scheduledOnRunLoop) override;
    void runInBackground(std::function<void()> block) override;
    std::string userAgent() override;
    BRSSettingsRef settings() override;
    UrlTransformer urlTransformer() const override;
    void setUrlTransformer(UrlTransformer transformer) override;

    void flushCommandQueueWithDelayedJs();

protected:
    void evalJsHelper(const std::string& js);
    // Evaluates the script in the engine now and runs the command text it returns.
    void evaluateInPage(const std::string& js);

private:
    // Answers that fall due on the same later turn: their scripts, evaluated together by one task.
    struct AnswerGroup {
        std::vector<std::string> scripts;
        std::size_t bytes = 0;
        bool started = false;  // its task has taken the scripts
    };

    // evalJsHelper's rule, taking the script by value so large answers move instead of copying.
    // An answer that goes to a later turn joins the answers of that turn (see the source).
    void scheduleEvaluation(std::string js, bool isAnswer);
    void evaluateGroup(AnswerGroup& group);

    std::weak_ptr<BRSPluginHost> viewController_;
    std::weak_ptr<BRSCommandQueue> commandQueue_;
    std::optional<platform::Regex> callbackIdPattern_;
    std::atomic<bool> delayResponses_{false};
    std::mutex groupMutex_;
    std::shared_ptr<AnswerGroup> newestGroup_;  // the group whose task is the newest in the run loop
    std::uint64_t newestGroupTicket_ = 0;       // the run loop's FIFO count right after that post
    mutable std::mutex transformerMutex_;
    UrlTransformer urlTransformer_;
};
