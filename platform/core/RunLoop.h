#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/core/Clock.h"

namespace platform {

// How the run loop sleeps while it has nothing to do. The default waits on a condition variable;
// a real UI backend installs one that runs its own event loop meanwhile, so its events and the
// run loop's tasks interleave on the main thread.
class RunLoopPump {
public:
    virtual ~RunLoopPump() = default;
    // Sleeps until wake() or until the timeout (none: no limit). May run foreign events meanwhile.
    virtual void wait(std::optional<Duration> timeout) = 0;
    // Thread-safe: ends a wait() in progress or makes the next one return at once.
    virtual void wake() = 0;
    // Runs foreign events that are ready, without sleeping.
    virtual void poll() {}
};

// The main thread's run loop. Posting is thread-safe; posted tasks run in FIFO order on a later
// turn, never inside post(), also when posted from the main thread. Delayed tasks run on the
// first turn at or after their deadline, on the process clock.
class RunLoop {
public:
    using Task = std::function<void()>;
    using TimerId = std::uint64_t;

    static RunLoop& main();

    // Makes the calling thread the main thread (the thread that first asked for main() otherwise).
    void bindToCurrentThread();
    bool isMainThread() const;

    // Returns fifoCount() as it stands right after this post.
    std::uint64_t post(Task task);
    TimerId postDelayed(Duration delay, Task task);
    // Counts the tasks that have joined the FIFO (posts, zero-delay posts, timers that came due).
    // A caller that keeps what post() returned can tell later, by comparing, whether its task is
    // still the newest one waiting: work added to that task then keeps its FIFO order.
    std::uint64_t fifoCount() const;
    void cancel(TimerId id);

    // Runs every task that is ready, including those they post, until none is ready. Never sleeps
    // (on a manual clock, time does not move). A task's exception leaves the loop and propagates.
    void runUntilIdle();
    // Runs for the given span of clock time: on a manual clock, time jumps from deadline to deadline;
    // on the steady clock, the loop sleeps while nothing is ready.
    void runFor(Duration span);
    // Runs until done() holds or the real-time timeout passes; returns done().
    bool runUntil(const std::function<bool()>& done, Duration timeout);
    // Runs until quit(), which ends it before the next task, however many tasks wait.
    void run();
    void quit();

    // True while a task or timer of this loop runs (main thread only). Outside of one, the main
    // thread is between turns: code that a foreign event loop calls there may act at once.
    bool runningTask() const { return taskDepth_ > 0; }

    void setPump(std::shared_ptr<RunLoopPump> pump);  // nullptr restores the default
    bool hasPendingWork() const;
    void reset();  // drops every pending task and timer (tests)

private:
    RunLoop();
    bool runOneReady();  // one posted task or due timer; false when none is ready
    std::optional<TimePoint> nextDeadline() const;
    void sleep(std::optional<Duration> timeout);

    mutable std::mutex mutex_;
    std::deque<std::pair<TimerId, Task>> tasks_;  // id 0: not cancellable
    std::multimap<TimePoint, std::pair<TimerId, Task>> timers_;
    TimerId nextTimerId_ = 1;
    std::uint64_t fifoCount_ = 0;
    int taskDepth_ = 0;  // main thread only
    std::thread::id mainThread_;
    bool quit_ = false;
    std::shared_ptr<RunLoopPump> pump_;
};

// Dispatch helpers in the platform's terms.
inline void dispatchMainAsync(RunLoop::Task task) { RunLoop::main().post(std::move(task)); }
inline RunLoop::TimerId dispatchAfter(Duration delay, RunLoop::Task task) {
    return RunLoop::main().postDelayed(delay, std::move(task));
}
// The global default-priority queue: a pool of at least two worker threads; tasks may run concurrently.
void dispatchGlobalAsync(RunLoop::Task task);
// Blocks until the global queue has no task queued or running (tests).
void waitForGlobalQueue();

}  // namespace platform
