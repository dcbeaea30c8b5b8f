#include "shell/internal/BRSCommandQueue.h"

#include <chrono>

#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Text.h"
#include "shell/BRSBridgeWire.h"
#include "shell/BRSCollections.h"
#include "shell/BRSCommandDelegate.h"
#include "shell/BRSInvokedUrlCommand.h"
#include "shell/BRSPlugin.h"
#include "shell/BRSPluginHost.h"
#include "shell/BRSWebViewEngineProtocol.h"

using platform::format;
using platform::log;

namespace {

// Longest batch text (in UTF-16 units) that is parsed on the calling thread.
constexpr std::size_t kMaxInlineParseLength = 4095;
// How long a slice may run before it yields to the run loop.
constexpr auto kSliceBudget = std::chrono::milliseconds(8);
// Actions that run longer than this are reported.
constexpr double kThreadWarningMs = 10.0;

bool isLongBatch(const std::string& text) {
    // UTF-8 never takes fewer bytes than UTF-16 units, so short byte counts need no counting.
    return text.size() > kMaxInlineParseLength && platform::utf16Length(text) > kMaxInlineParseLength;
}

// The commands of a batch text. Anything that is not a JSON array of commands (bad JSON, another
// top-level value, a failure while parsing) gives an empty batch, so the holder never stays empty.
std::deque<platform::Json> parseBatch(const std::string& text) {
    std::deque<platform::Json> commands;
    try {
        auto parsed = brs_JSONObject(text);
        if (parsed && parsed->is_array()) {
            for (auto& command : *parsed) commands.push_back(std::move(command));
        }
    } catch (const std::exception&) {
        commands.clear();
    }
    return commands;
}

}  // namespace

void BRSCommandQueue::initWithViewController(const std::shared_ptr<BRSPluginHost>& viewController) {
    viewController_ = viewController;
    queue_.clear();
}

void BRSCommandQueue::dispose() { viewController_.reset(); }

void BRSCommandQueue::resetRequestId() { lastCommandQueueFlushRequestId_ = 0; }

bool BRSCommandQueue::currentlyExecuting() const { return executing_.load(); }

void BRSCommandQueue::enqueueCommandBatch(const std::string& batchJSON) {
    if (batchJSON.empty()) return;

    // Appended before parsing, so batches run in arrival order however long they take to parse.
    auto holder = std::make_shared<Holder>();
    queue_.push_back(holder);

    if (isLongBatch(batchJSON)) {
        std::weak_ptr<BRSCommandQueue> weakSelf = weak_from_this();
        platform::dispatchGlobalAsync([weakSelf, holder, text = batchJSON] {
            auto commands = parseBatch(text);
            {
                std::lock_guard lock(holder->lock);
                holder->commands = std::move(commands);
                holder->parsed = true;
            }
            platform::dispatchMainAsync([weakSelf] {
                if (auto self = weakSelf.lock()) self->executePending();
            });
        });
        return;
    }

    auto commands = parseBatch(batchJSON);
    std::lock_guard lock(holder->lock);
    holder->commands = std::move(commands);
    holder->parsed = true;
}

void BRSCommandQueue::fetchCommandsFromJs() {
    auto viewController = viewController_.lock();
    auto engine = viewController ? viewController->webViewEngine() : nullptr;
    if (!engine) return;
    std::weak_ptr<BRSCommandQueue> weakSelf = weak_from_this();
    engine->evaluateJavaScript(std::string(BRSBridgeWire::kFetchScript),
                               [weakSelf](const platform::Json& result, const std::optional<platform::Error>& error) {
                                   auto self = weakSelf.lock();
                                   if (!self || error || !result.is_string()) return;
                                   self->enqueueCommandBatch(result.get_ref<const std::string&>());
                                   self->executePending();
                               });
}

void BRSCommandQueue::executePending() {
    // A call from inside a running command (or a nested evaluation) finds the slice running.
    if (executing_.exchange(true)) return;

    // Ends the slice on every way out, an action's exception included (which goes on to the caller).
    struct SliceEnd {
        BRSCommandQueue& queue;
        ~SliceEnd() {
            queue.startExecutionTime_ = {};
            queue.executing_.store(false);
        }
    } sliceEnd{*this};
    startExecutionTime_ = platform::now();

    while (!queue_.empty()) {
        // Held by value: commands may enqueue more batches while they run.
        std::shared_ptr<Holder> holder = queue_.front();
        {
            std::lock_guard lock(holder->lock);
            // Still parsing in the background: that parse schedules the next slice when done.
            if (!holder->parsed) return;
        }

        if (holder->commands.empty()) {
            queue_.pop_front();
            continue;
        }

        while (!holder->commands.empty()) {
            platform::Json commandJson = std::move(holder->commands.front());
            holder->commands.pop_front();
            if (holder->commands.empty() && !queue_.empty() && queue_.front() == holder) queue_.pop_front();

            execute(BRSInvokedUrlCommand::commandFromJson(std::move(commandJson)));

            if (!queue_.empty() && platform::now() - startExecutionTime_ > kSliceBudget) {
                std::weak_ptr<BRSCommandQueue> weakSelf = weak_from_this();
                platform::RunLoop::main().postDelayed(platform::Duration::zero(), [weakSelf] {
                    if (auto self = weakSelf.lock()) self->executePending();
                });
                return;
            }
        }
    }
}

bool BRSCommandQueue::execute(const BRSInvokedUrlCommand& command) {
    if (!command.className() || !command.methodName()) {
        log("ERROR: Classname and/or methodName not found for command.");
        return false;
    }
    const std::string& serviceName = *command.className();

    std::shared_ptr<BRSPlugin> plugin;
    if (auto viewController = viewController_.lock()) {
        if (auto delegate = viewController->commandDelegate()) plugin = delegate->getCommandInstance(serviceName);
    }
    if (!plugin) {
        log(format("ERROR: Plugin '%@' not found, or is not a BRSPlugin. Check your plugin mapping in config.xml.",
                   serviceName));
        return false;
    }

    // The plugin's creation above is not counted.
    const platform::TimePoint started = platform::now();

    bool called = false;
    const auto& actions = plugin->actionTable();
    if (auto action = actions.find(*command.methodName()); action != actions.end()) {
        action->second(*plugin, command);
        called = true;
    } else {
        log(format("ERROR: Method '%@' not defined in Plugin '%@'", *command.methodName() + ":", serviceName));
    }

    const double elapsedMs = std::chrono::duration<double, std::milli>(platform::now() - started).count();
    if (elapsedMs > kThreadWarningMs) {
        log(format("THREAD WARNING: ['%@'] took '%f' ms. Plugin should use a background thread.", serviceName,
                   elapsedMs));
    }
    return called;
}
