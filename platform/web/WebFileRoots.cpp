/*
 * Holds the roots and an optional change handler in one lazily made process-wide State, which a
 * process reset replaces with an empty one.
 */
#include "platform/web/WebFileRoots.h"

#include "platform/core/Process.h"

namespace platform {
namespace {

struct State {
    std::vector<RootFolder> roots;
    std::function<void()> changeHandler;
};

State& state() {
    static State current = [] {
        registerProcessReset([] { state() = State(); });
        return State();
    }();
    return current;
}

}  // namespace

void WebFileRoots::setRoots(std::vector<RootFolder> roots) {
    state().roots = std::move(roots);
    // The handler runs only after the roots are stored, so roots() already gives the new list.
    if (state().changeHandler) state().changeHandler();
}

const std::vector<RootFolder>& WebFileRoots::roots() { return state().roots; }

void WebFileRoots::setChangeHandler(std::function<void()> handler) { state().changeHandler = std::move(handler); }

}  // namespace platform
