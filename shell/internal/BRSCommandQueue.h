#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "platform/core/Clock.h"
#include "platform/core/Json.h"

class BRSInvokedUrlCommand;
class BRSPluginHost;

// Runs the page's commands on the main thread, in arrival order, in slices of about 8 ms.
class BRSCommandQueue : public std::enable_shared_from_this<BRSCommandQueue> {
public:
    BRSCommandQueue() = default;
    virtual ~BRSCommandQueue() = default;

    virtual void initWithViewController(const std::shared_ptr<BRSPluginHost>& viewController);
    void dispose();
    void resetRequestId();
    bool currentlyExecuting() const;

    void enqueueCommandBatch(const std::string& batchJSON);
    void fetchCommandsFromJs();
    void executePending();
    virtual bool execute(const BRSInvokedUrlCommand& command);

private:
    // A batch holder: empty while its text is parsed in the background, then holding one batch.
    struct Holder {
        std::mutex lock;
        bool parsed = false;
        std::deque<platform::Json> commands;
    };

    std::int64_t lastCommandQueueFlushRequestId_ = 0;
    std::weak_ptr<BRSPluginHost> viewController_;
    std::deque<std::shared_ptr<Holder>> queue_;
    std::atomic<bool> executing_{false};
    platform::TimePoint startExecutionTime_{};
};
