#include "shell/internal/BRSCommandDelegateImpl.h"

#include <charconv>

#include "platform/core/Bundle.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Text.h"
#include "shell/BRSBridgeWire.h"
#include "shell/BRSPlugin.h"
#include "shell/BRSPluginHost.h"
#include "shell/BRSPluginResult.h"
#include "shell/BRSWebViewEngineProtocol.h"
#include "shell/internal/BRSCommandQueue.h"

namespace {

constexpr std::size_t kMaxCallbackIdLength = 100;
constexpr const char* kInvalidCallbackId = "INVALID";

using BRSBridgeWire::kAnswerBatchPrefix;  // the page runs each answer of a batch as a task of its own, in order
using BRSBridgeWire::kAnswerBatchSuffix;
using BRSBridgeWire::kAnswerPrefix;
using BRSBridgeWire::kWrapperPrefix;
using BRSBridgeWire::kWrapperSuffix;
// A group takes no more answers once its scripts hold this many bytes: large answers gain nothing
// from travelling together, and the group's text is one more copy of them.
constexpr std::size_t kAnswerGroupBytes = 256 * 1024;

void appendInt(std::string& out, std::int32_t value) {
    char digits[16];
    auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

// "brisel.require('brisel/exec').nativeCallback('<id>',<status>,<message>,<keep>, 0)". Built by
// appending rather than formatting: the message may be megabytes long and is copied only once.
std::string answerScript(const std::string& callbackId, std::int32_t status, const std::string& messageJSON,
                         bool keepCallback) {
    std::string js;
    js.reserve(kAnswerPrefix.size() + callbackId.size() + messageJSON.size() + 24);
    js += kAnswerPrefix;
    js += callbackId;
    js += "',";
    appendInt(js, status);
    js += ',';
    js += messageJSON;
    js += keepCallback ? ",1, 0)" : ",0, 0)";
    return js;
}

// The pattern's answer for plain ASCII ids, which are all the page makes: valid when every
// character is a letter, digit, ".", "_" or "-" and there are at most 100 of them. nullopt for
// an id with other bytes, which the pattern itself decides.
std::optional<bool> asciiCallbackIdIsValid(std::string_view id) {
    bool allowed = true;
    for (const char c : id) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80) return std::nullopt;
        allowed = allowed && ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                              (byte >= '0' && byte <= '9') || byte == '.' || byte == '_' || byte == '-');
    }
    return allowed && id.size() <= kMaxCallbackIdLength;
}

}  // namespace

void BRSCommandDelegateImpl::initWithViewController(const std::shared_ptr<BRSPluginHost>& viewController) {
    viewController_ = viewController;
    commandQueue_ = viewController ? viewController->commandQueue() : nullptr;
    callbackIdPattern_ = platform::Regex::compile("[^A-Za-z0-9._-]");
    if (!callbackIdPattern_) platform::log("Error: Couldn't initialize regex");
}

bool BRSCommandDelegateImpl::isValidCallbackId(const std::optional<std::string>& callbackId) const {
    if (!callbackId || !callbackIdPattern_) return false;
    if (auto valid = asciiCallbackIdIsValid(*callbackId)) return *valid;
    if (platform::utf16Length(*callbackId) > kMaxCallbackIdLength) return false;
    return !callbackIdPattern_->firstMatch(*callbackId);
}

void BRSCommandDelegateImpl::sendPluginResult(const BRSPluginResult& result,
                                              const std::optional<std::string>& callbackId) {
    // Commands sent with this id want no answer.
    if (callbackId && *callbackId == kInvalidCallbackId) return;
    if (!isValidCallbackId(callbackId)) {
        platform::log("Invalid callback id received by sendPluginResult");
        return;
    }
    // Built on the calling thread; only the evaluation moves to the main thread.
    scheduleEvaluation(answerScript(*callbackId, result.status(), result.argumentsAsJSON(), result.keepCallback()),
                       true);
}

void BRSCommandDelegateImpl::evalJs(const std::string& js) { evalJs(js, true); }

void BRSCommandDelegateImpl::evalJs(const std::string& js, bool scheduledOnRunLoop) {
    std::string wrapped;
    wrapped.reserve(kWrapperPrefix.size() + js.size() + kWrapperSuffix.size());
    wrapped += kWrapperPrefix;
    wrapped += js;
    wrapped += kWrapperSuffix;
    if (scheduledOnRunLoop)
        scheduleEvaluation(std::move(wrapped), false);
    else
        evaluateInPage(wrapped);
}

void BRSCommandDelegateImpl::evalJsHelper(const std::string& js) { scheduleEvaluation(js, false); }

// At once only inside a running slice on the main thread, so answers keep their order with the
// commands of that slice; everywhere else on a later turn of the main run loop.
//
// Answers for a later turn share one evaluation while nothing else has joined the run loop's FIFO
// since the first of them: they would have run back to back as separate tasks, so running them
// from the first one's place changes no order on either side. Anything posted in between (another
// script, a rerun of the queue, a plugin's own task) starts a new group.
void BRSCommandDelegateImpl::scheduleEvaluation(std::string js, bool isAnswer) {
    auto& loop = platform::RunLoop::main();
    auto queue = commandQueue_.lock();
    if (!delayResponses_.load() && loop.isMainThread() && queue && queue->currentlyExecuting()) {
        evaluateInPage(js);
        return;
    }
    std::weak_ptr<BRSCommandDelegateImpl> weakSelf = weak_from_this();
    if (!isAnswer) {
        loop.post([weakSelf, js = std::move(js)] {
            if (auto self = weakSelf.lock()) self->evaluateInPage(js);
        });
        return;
    }
    std::lock_guard lock(groupMutex_);
    if (newestGroup_ && !newestGroup_->started && newestGroup_->bytes < kAnswerGroupBytes &&
        loop.fifoCount() == newestGroupTicket_) {
        newestGroup_->bytes += js.size();
        newestGroup_->scripts.push_back(std::move(js));
        return;
    }
    auto group = std::make_shared<AnswerGroup>();
    group->bytes = js.size();
    group->scripts.push_back(std::move(js));
    newestGroup_ = group;
    newestGroupTicket_ = loop.post([weakSelf, group] {
        if (auto self = weakSelf.lock()) self->evaluateGroup(*group);
    });
}

void BRSCommandDelegateImpl::evaluateGroup(AnswerGroup& group) {
    std::vector<std::string> scripts;
    {
        std::lock_guard lock(groupMutex_);
        group.started = true;
        scripts.swap(group.scripts);
    }
    if (scripts.size() == 1) {
        evaluateInPage(scripts.front());
        return;
    }
    std::string batch;
    batch.reserve(kAnswerBatchPrefix.size() + group.bytes + scripts.size() + kAnswerBatchSuffix.size());
    batch += kAnswerBatchPrefix;
    for (const auto& script : scripts) {
        batch += script;
        batch += ';';
    }
    batch += kAnswerBatchSuffix;
    evaluateInPage(batch);
}

void BRSCommandDelegateImpl::evaluateInPage(const std::string& js) {
    auto viewController = viewController_.lock();
    auto engine = viewController ? viewController->webViewEngine() : nullptr;
    if (!engine) return;
    std::weak_ptr<BRSCommandQueue> weakQueue = commandQueue_;
    engine->evaluateJavaScript(js, [weakQueue](const platform::Json& result, const std::optional<platform::Error>&) {
        // Text that the page returns holds the commands it queued meanwhile.
        if (!result.is_string()) return;
        auto queue = weakQueue.lock();
        if (!queue) return;
        queue->enqueueCommandBatch(result.get_ref<const std::string&>());
        queue->executePending();
    });
}

void BRSCommandDelegateImpl::flushCommandQueueWithDelayedJs() {
    auto queue = commandQueue_.lock();
    if (!queue) return;
    struct Restore {
        std::atomic<bool>& flag;
        ~Restore() { flag.store(false); }
    } restore{delayResponses_};
    delayResponses_.store(true);
    queue->executePending();
}

std::shared_ptr<BRSPlugin> BRSCommandDelegateImpl::getCommandInstance(const std::string& pluginName) {
    auto viewController = viewController_.lock();
    return viewController ? viewController->getCommandInstance(pluginName) : nullptr;
}

void BRSCommandDelegateImpl::runInBackground(std::function<void()> block) {
    platform::dispatchGlobalAsync(std::move(block));
}

std::string BRSCommandDelegateImpl::userAgent() {
    auto viewController = viewController_.lock();
    return viewController ? viewController->userAgent() : std::string();
}

BRSSettingsRef BRSCommandDelegateImpl::settings() {
    auto viewController = viewController_.lock();
    return viewController ? viewController->settings() : nullptr;
}

BRSCommandDelegate::UrlTransformer BRSCommandDelegateImpl::urlTransformer() const {
    std::lock_guard lock(transformerMutex_);
    return urlTransformer_;
}

void BRSCommandDelegateImpl::setUrlTransformer(UrlTransformer transformer) {
    std::lock_guard lock(transformerMutex_);
    urlTransformer_ = std::move(transformer);
}

std::optional<std::string> BRSCommandDelegateImpl::pathForResource(const std::string& resourcePath) {
    auto viewController = viewController_.lock();
    if (!viewController) return std::nullopt;

    // The last piece is the file name; the pieces before it, joined again, the sub-folder of the
    // web folder (none for "/index.html": the leading empty piece is dropped).
    const auto lastSlash = resourcePath.rfind('/');
    std::string folder = viewController->wwwFolderName();
    if (lastSlash != std::string::npos && lastSlash > 0) {
        folder += '/';
        folder.append(resourcePath, 0, lastSlash);
    }
    const std::string fileName = lastSlash == std::string::npos ? resourcePath : resourcePath.substr(lastSlash + 1);
    return platform::Bundle::main()->pathForResource(fileName, "", folder);
}
