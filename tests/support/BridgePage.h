#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Json.h"
#include "shell/BRSBridgeWire.h"

namespace platform {
class SimulatedPage;
}

// One answer of the native side as the page's bridge receives it.
struct BridgeAnswer {
    int status = 0;
    platform::Json message;  // the message as JSON (null when the result had none)
    bool keepCallback = false;

    bool operator==(const BridgeAnswer&) const = default;
};

// A model of the page side of the command bridge. It understands the scripts the native side
// evaluates (the answer script, the evaluation wrapper, the fetch of queued commands and document
// events), keeps the page's queue of commands and records every answer per callback id.
//
// It is an evaluation handler: handle() takes script text and gives the evaluation's result, so it
// can stand behind any simulated web view. How the page tells the native side that commands wait
// depends on the engine: with a trigger set (the older engine's "vek" navigation), exec() queues
// the command and pulls the trigger unless a signal is still waiting for its fetch; with a message
// poster set (the newer engine's script messages), exec() posts each command array at once.
// Commands sent while an answer or a wrapped script runs are not signalled: that evaluation
// returns them. Answers that travel together in one evaluation run one after another once it has
// returned nothing, each as a task of its own: its microtasks (queueMicrotask) run before the next
// answer, and commands they send are signalled. attach() sets all of this up for a SimulatedPage
// of either kind.
// Main thread only.
class BridgePage {
public:
    using Trigger = std::function<void()>;
    using MessagePoster = std::function<void(const platform::Json& commandArray)>;
    using AnswerObserver = std::function<void(const std::string& callbackId, const BridgeAnswer& answer)>;

    // The scripts of the native side, as the page recognises them.
    static constexpr const char* kFetchScript = BRSBridgeWire::kFetchScript.data();
    static constexpr const char* kAnswerPrefix = BRSBridgeWire::kAnswerPrefix.data();
    static constexpr const char* kWrapperPrefix = BRSBridgeWire::kWrapperPrefix.data();
    static constexpr const char* kWrapperSuffix = BRSBridgeWire::kWrapperSuffix.data();
    static constexpr const char* kEventPrefix = BRSBridgeWire::kEventPrefix.data();
    static constexpr const char* kAnswerBatchPrefix = BRSBridgeWire::kAnswerBatchPrefix.data();
    static constexpr const char* kAnswerBatchSuffix = BRSBridgeWire::kAnswerBatchSuffix.data();

    void setTrigger(Trigger trigger) { trigger_ = std::move(trigger); }
    void setMessagePoster(MessagePoster poster) { poster_ = std::move(poster); }
    // Runs after each recorded answer (a test may send more commands from there, as a page would).
    // What an observer throws is kept in callbackErrors() and stops no other answer.
    void setAnswerObserver(AnswerObserver observer) { answerObserver_ = std::move(observer); }
    // Work for after the current answer, before the next one runs (the page's microtasks).
    void queueMicrotask(std::function<void()> task) { microtasks_.push_back(std::move(task)); }
    const std::vector<std::string>& callbackErrors() const { return callbackErrors_; }

    // Sends a command with a fresh callback id (the service name and a page-wide counter from 1,
    // as the page numbers them) and returns that id.
    std::string exec(const std::string& service, const std::string& action,
                     platform::Json arguments = platform::Json::array());
    // Sends [callbackId, service, action, arguments] with the callback id as given (text or null).
    void send(const platform::Json& callbackId, const std::string& service, const std::string& action,
              platform::Json arguments = platform::Json::array());
    // Sends any JSON value as one command (malformed commands included).
    void sendRaw(platform::Json command);

    // The evaluation handler: the result of a script of the bridge, nullopt for any other script
    // (which is recorded in otherScripts()).
    std::optional<platform::Json> handle(const std::string& script);
    // The same, with null for any other script.
    platform::Json evaluate(const std::string& script) { return handle(script).value_or(nullptr); }

    // Stands behind the page: answers its evaluations of bridge scripts and signals commands the
    // way the page's kind does (older: a navigation to "vek://ready" in the frame kBridgeFrame;
    // newer: a script message to the handler "brisel"). Safe after either side has gone away.
    void attach(platform::SimulatedPage& page);
    static constexpr const char* kBridgeFrame = "brisel-bridge";

    // Every answer that reached the page for this callback id, in order.
    std::vector<BridgeAnswer> answers(const std::string& callbackId) const;
    // The latest of them.
    std::optional<BridgeAnswer> answer(const std::string& callbackId) const;
    std::size_t answerCount() const { return answerCount_; }
    // Callback ids in the order their answers arrived (one entry per answer).
    const std::vector<std::string>& answerOrder() const { return answerOrder_; }

    const std::vector<std::string>& evaluatedScripts() const { return scripts_; }
    void forgetEvaluatedScripts() { scripts_.clear(); }
    // Forgets every answer, script and event seen so far (the queue and the callback counter stay).
    void forgetRecords();
    const std::vector<std::string>& documentEvents() const { return events_; }
    // Scripts the model did not recognise (run inside the wrapper or alone).
    const std::vector<std::string>& otherScripts() const { return otherScripts_; }
    // How many evaluations carried answers that travelled together, and how many answers they held.
    std::size_t answerBatchCount() const { return answerBatchCount_; }
    std::size_t batchedAnswerCount() const { return batchedAnswerCount_; }
    std::size_t queuedCommandCount() const { return queue_.size(); }

    // The page's queue as one JSON text, emptied; "" when nothing waits.
    std::string takeQueuedCommands();

private:
    void startTrigger();
    platform::Json asNativeEvaluation(const std::function<void()>& run);
    static bool isAnswerScript(const std::string& script);
    bool runAnswerScript(const std::string& script);
    bool runAnswerBatch(const std::string& script);
    void recordAnswer(const std::string& callbackId, BridgeAnswer answer);
    bool runDocumentEvent(const std::string& script);

    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // lets attached pages outlive this
    Trigger trigger_;
    MessagePoster poster_;
    AnswerObserver answerObserver_;
    std::vector<platform::Json> queue_;
    bool triggerPending_ = false;  // signalled, not fetched yet
    int evaluationDepth_ = 0;      // > 0 while an answer or a wrapped script runs
    unsigned nextCallbackNumber_ = 1;
    std::map<std::string, std::vector<BridgeAnswer>> answers_;
    std::vector<std::string> answerOrder_;
    std::size_t answerCount_ = 0;
    std::vector<std::string> scripts_;
    std::vector<std::string> events_;
    std::vector<std::string> otherScripts_;
    std::vector<std::function<void()>> microtasks_;
    std::vector<std::string> callbackErrors_;
    std::size_t answerBatchCount_ = 0;
    std::size_t batchedAnswerCount_ = 0;
};
