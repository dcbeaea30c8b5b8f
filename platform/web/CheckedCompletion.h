#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "platform/core/Format.h"
#include "platform/core/Log.h"

namespace platform {

// A completion that the receiver must call exactly once (a navigation decision, a page's panel).
// Copies share one state, so it fits in any std::function. A second call is logged and ignored;
// when the last copy goes away uncalled, that is logged too (and the waiting side never hears).
// Main thread only.
template <typename... Args>
class CheckedCompletion {
public:
    CheckedCompletion() = default;
    CheckedCompletion(std::string label, std::function<void(Args...)> body)
        : state_(std::make_shared<State>(std::move(label), std::move(body))) {}

    void operator()(Args... args) const {
        if (!state_) return;
        if (state_->called) {
            log(format("Completion handler passed to %@ was called more than once", state_->label));
            return;
        }
        state_->called = true;
        auto body = std::move(state_->body);
        if (body) body(std::forward<Args>(args)...);
    }

    bool wasCalled() const { return state_ && state_->called; }
    explicit operator bool() const { return state_ != nullptr; }

private:
    struct State {
        State(std::string l, std::function<void(Args...)> b) : label(std::move(l)), body(std::move(b)) {}
        ~State() {
            if (!called) log(format("Completion handler passed to %@ was not called", label));
        }
        std::string label;
        std::function<void(Args...)> body;
        bool called = false;
    };

    std::shared_ptr<State> state_;
};

}  // namespace platform
