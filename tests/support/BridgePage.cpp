/*
 * Models the page side of the bridge by matching evaluated scripts against the BRSBridgeWire
 * prefixes and suffixes. Commands either go straight to the message poster or wait in queue_
 * behind the trigger, and handle() dispatches each script to the fetch, the wrapper, a lone
 * answer, a batch or an event. Every parsed answer goes through recordAnswer(); evaluationDepth_
 * and triggerPending_ decide whether queued commands are returned or signalled.
 */
#include "tests/support/BridgePage.h"

#include <charconv>
#include <string_view>

#include "platform/core/Url.h"
#include "platform/web/SimulatedPage.h"

namespace {

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }
bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

std::string BridgePage::exec(const std::string& service, const std::string& action, platform::Json arguments) {
    // As the page numbers them: the service name and a page-wide counter.
    std::string callbackId = service + std::to_string(nextCallbackNumber_++);
    // For example exec("Camera") then exec("Device") give "Camera1" and "Device2": every service
    // shares the counter.
    send(callbackId, service, action, std::move(arguments));
    return callbackId;
}

void BridgePage::send(const platform::Json& callbackId, const std::string& service, const std::string& action,
                      platform::Json arguments) {
    sendRaw(platform::Json::array({callbackId, service, action, std::move(arguments)}));
}

void BridgePage::sendRaw(platform::Json command) {
    // With a poster, each command leaves at once and the queue and trigger are never used.
    if (poster_) {
        poster_(command);
        return;
    }
    queue_.push_back(std::move(command));
    // While the native side evaluates in the page, the evaluation returns the queue instead.
    if (evaluationDepth_ == 0) startTrigger();
}

void BridgePage::startTrigger() {
    // One signal at a time is enough: a fetch takes every waiting command.
    if (triggerPending_ || !trigger_) return;
    // The flag is set before the call so that a fetch made from inside the trigger clears it and
    // is not overwritten afterwards.
    triggerPending_ = true;
    trigger_();
}

void BridgePage::forgetRecords() {
    answers_.clear();
    answerOrder_.clear();
    scripts_.clear();
    events_.clear();
    otherScripts_.clear();
    callbackErrors_.clear();
}

std::string BridgePage::takeQueuedCommands() {
    if (queue_.empty()) return {};
    platform::Json batch = platform::Json::array();
    for (auto& command : queue_) batch.push_back(std::move(command));
    queue_.clear();
    return batch.dump();
}

std::optional<platform::Json> BridgePage::handle(const std::string& script) {
    scripts_.push_back(script);
    // Every script, recognised or not, is first kept in scripts_. A fetch clears the pending
    // signal even when it finds the queue empty.
    if (script == kFetchScript) {
        triggerPending_ = false;
        return takeQueuedCommands();
    }
    if (startsWith(script, kWrapperPrefix) && endsWith(script, kWrapperSuffix)) {
        const std::size_t prefix = std::char_traits<char>::length(kWrapperPrefix);
        const std::size_t suffix = std::char_traits<char>::length(kWrapperSuffix);
        const std::string body = script.substr(prefix, script.size() - prefix - suffix);
        // The body is tried as an answer, then as an event; an unrecognised body is kept, yet the
        // wrapper still gives an evaluation result.
        return asNativeEvaluation([&] {
            if (!runAnswerScript(body) && !runDocumentEvent(body)) otherScripts_.push_back(body);
        });
    }
    if (isAnswerScript(script)) return asNativeEvaluation([&] { runAnswerScript(script); });
    // A batch or a lone event gives null, and the batch runs outside any native evaluation, so
    // commands its answers send are signalled.
    if (runAnswerBatch(script)) return platform::Json(nullptr);
    if (runDocumentEvent(script)) return platform::Json(nullptr);
    otherScripts_.push_back(script);
    return std::nullopt;
}

// Answers and wrapped scripts give the commands queued while they ran (nothing when none were, or
// when they ran inside another such evaluation).
platform::Json BridgePage::asNativeEvaluation(const std::function<void()>& run) {
    // When an evaluation runs inside another (say from an observer), the inner one ends at depth 1
    // and returns null; only the outer one, back at 0, takes the queue, as a JSON string.
    ++evaluationDepth_;
    run();
    --evaluationDepth_;
    if (evaluationDepth_ > 0 || queue_.empty()) return nullptr;
    return takeQueuedCommands();
}

void BridgePage::attach(platform::SimulatedPage& page) {
    // The handler checks this flag rather than using this directly, so a page evaluating after the
    // BridgePage is destroyed gets nullopt.
    std::weak_ptr<bool> alive = alive_;
    page.addEvaluationHandler(
        [this, alive](platform::SimulatedPage&, const std::string& script) -> std::optional<platform::EvaluationResult> {
            if (alive.expired()) return std::nullopt;
            auto result = handle(script);
            if (!result) return std::nullopt;
            return platform::EvaluationResult(std::move(*result));
        });
    // The page must be owned by a shared_ptr; the closures hold it weakly so they do not keep it
    // alive.
    std::weak_ptr<platform::SimulatedPage> weakPage = page.shared_from_this();
    // Each page kind sets only one path; once a poster is set, sendRaw() never queues.
    if (page.kind() == platform::WebViewKind::Legacy) {
        setTrigger([weakPage] {
            if (auto shown = weakPage.lock())
                shown->navigate(*platform::Url::parse(std::string(BRSBridgeWire::kCommandScheme) + "://ready"), platform::NavigationType::Other, kBridgeFrame);
        });
    } else {
        setMessagePoster([weakPage](const platform::Json& command) {
            if (auto shown = weakPage.lock()) shown->postMessage(std::string(BRSBridgeWire::kMessageHandlerName), command);
        });
    }
}

bool BridgePage::isAnswerScript(const std::string& script) { return startsWith(script, kAnswerPrefix); }

// brisel.require('brisel/exec').nativeCallback('<id>',<status>,<message JSON>,<0|1>, 0)
bool BridgePage::runAnswerScript(const std::string& script) {
    // Worked example, after the prefix: Camera1',1,{"a":1},1, 0) gives id Camera1 at the first
    // "',", status 1 up to the next comma, then the fixed tail is cut, keep is 1 and the message
    // is {"a":1}.
    std::string_view rest(script);
    if (!isAnswerScript(script)) return false;
    rest.remove_prefix(std::char_traits<char>::length(kAnswerPrefix));

    const auto idEnd = rest.find("',");
    if (idEnd == std::string_view::npos) return false;
    const std::string callbackId(rest.substr(0, idEnd));
    rest.remove_prefix(idEnd + 2);

    int status = 0;
    auto [statusEnd, statusError] = std::from_chars(rest.data(), rest.data() + rest.size(), status);
    if (statusError != std::errc() || statusEnd == rest.data() + rest.size() || *statusEnd != ',') return false;
    rest.remove_prefix(static_cast<std::size_t>(statusEnd - rest.data()) + 1);

    // The message is JSON and may hold commas; the tail ",<keep>, 0)" has a fixed shape.
    constexpr std::string_view kTail = ", 0)";
    if (!endsWith(rest, kTail) || rest.size() < kTail.size() + 2) return false;
    rest.remove_suffix(kTail.size());
    const char keep = rest.back();
    if ((keep != '0' && keep != '1') || rest[rest.size() - 2] != ',') return false;
    rest.remove_suffix(2);

    auto message = platform::parseJson(rest);
    // A message that is not JSON rejects the whole answer, so nothing is recorded.
    if (!message) return false;

    recordAnswer(callbackId, BridgeAnswer{status, std::move(*message), keep == '1'});
    return true;
}

void BridgePage::recordAnswer(const std::string& callbackId, BridgeAnswer answer) {
    // The answer is stored and counted before the observer runs, so the observer already sees it
    // in answers() and answerCount().
    answers_[callbackId].push_back(answer);
    answerOrder_.push_back(callbackId);
    ++answerCount_;
    // The page's callback, then its microtasks (and theirs) before anything else runs.
    auto guarded = [&](const std::function<void()>& run) {
        try {
            run();
        } catch (const std::exception& error) {
            callbackErrors_.push_back(callbackId + ": " + error.what());
        }
    };
    if (answerObserver_) guarded([&] { answerObserver_(callbackId, answer); });
    // The queue is checked each turn, so microtasks queued by other microtasks, and any queued
    // before this answer, run here too, first in first out.
    while (!microtasks_.empty()) {
        auto task = std::move(microtasks_.front());
        microtasks_.erase(microtasks_.begin());
        guarded(task);
    }
}

// brisel.require('brisel/exec').nativeCallbacks(function(){<answer>;<answer>;...})
// A message may hold any text, so each answer ends at the first "', 0);" after which the rest
// reads as answers again.
bool BridgePage::runAnswerBatch(const std::string& script) {
    std::string_view body(script);
    if (!startsWith(body, kAnswerBatchPrefix) || !endsWith(body, kAnswerBatchSuffix)) return false;
    body.remove_prefix(std::char_traits<char>::length(kAnswerBatchPrefix));
    body.remove_suffix(std::char_traits<char>::length(kAnswerBatchSuffix));
    std::vector<std::string> answers;
    constexpr std::string_view kEnd = ", 0);";
    // Every piece is split before any runs, so a batch with one bad piece is rejected whole and
    // runs nothing.
    while (!body.empty()) {
        std::size_t end = body.find(kEnd);
        // A terminator counts only when the batch ends right after it or the next answer starts
        // there; otherwise the search moves on, skipping a terminator inside a message.
        while (end != std::string_view::npos) {
            const auto rest = body.substr(end + kEnd.size());
            if (rest.empty() || startsWith(rest, kAnswerPrefix)) break;
            end = body.find(kEnd, end + 1);
        }
        if (end == std::string_view::npos || !startsWith(body, kAnswerPrefix)) return false;
        // Keeping end + kEnd.size() - 1 characters drops only the semicolon, leaving the ", 0)"
        // tail runAnswerScript() expects.
        answers.emplace_back(body.substr(0, end + kEnd.size() - 1));
        body.remove_prefix(end + kEnd.size());
    }
    ++answerBatchCount_;
    batchedAnswerCount_ += answers.size();
    // Each as a task of its own: not inside a native evaluation, so the commands it sends are
    // signalled rather than returned.
    for (const auto& answer : answers) runAnswerScript(answer);
    return true;
}

// brisel.fireDocumentEvent('<name>'...);
bool BridgePage::runDocumentEvent(const std::string& script) {
    std::string_view rest(script);
    if (!startsWith(rest, kEventPrefix)) return false;
    rest.remove_prefix(std::char_traits<char>::length(kEventPrefix));
    // The name runs to the next quote and the rest is ignored; a script of the prefix followed by
    // resume', ... records resume.
    const auto nameEnd = rest.find('\'');
    if (nameEnd == std::string_view::npos) return false;
    events_.emplace_back(rest.substr(0, nameEnd));
    return true;
}

std::vector<BridgeAnswer> BridgePage::answers(const std::string& callbackId) const {
    auto it = answers_.find(callbackId);
    return it == answers_.end() ? std::vector<BridgeAnswer>{} : it->second;
}

std::optional<BridgeAnswer> BridgePage::answer(const std::string& callbackId) const {
    auto it = answers_.find(callbackId);
    if (it == answers_.end() || it->second.empty()) return std::nullopt;
    return it->second.back();
}
