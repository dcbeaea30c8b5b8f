/*
 * Runs tasks on one thread from a FIFO of tasks and a multimap of timers keyed by due time, both
 * guarded by one mutex. Other threads post work and wake the loop through a pump. Each caller
 * copies the pump's shared_ptr under the lock and uses it outside. runOneReady moves due timers
 * into the FIFO and runs one task with the lock released. runUntilIdle, runFor, runUntil and run
 * drive it with polls and sleeps. A separate pool of worker threads runs work posted to the global
 * queue.
 */
#include "platform/core/RunLoop.h"

#include <algorithm>
#include <vector>

#include "platform/core/Process.h"

namespace platform {
namespace {

class ConditionPump final : public RunLoopPump {
public:
    // Consumes one wake: a wake that comes before the wait is not lost, and several wakes before a
    // wait count as one.
    void wait(std::optional<Duration> timeout) override {
        std::unique_lock lock(mutex_);
        if (timeout)
            cv_.wait_for(lock, *timeout, [&] { return woken_; });
        else
            cv_.wait(lock, [&] { return woken_; });
        woken_ = false;
    }
    void wake() override {
        {
            std::lock_guard lock(mutex_);
            // The flag is set under the lock so that a waiter testing its predicate cannot miss
            // it; the notify comes after the lock is released.
            woken_ = true;
        }
        cv_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool woken_ = false;
};

class GlobalQueue {
public:
    GlobalQueue() {
        // Between 2 and 8 workers: hardware_concurrency reporting 0 gives 2, and reporting 16
        // gives 8.
        unsigned count = std::max(2u, std::min(8u, std::thread::hardware_concurrency()));
        for (unsigned i = 0; i < count; ++i) workers_.emplace_back([this] { work(); });
    }
    // A worker returns only when the queue is empty, so tasks still queued at shutdown run before
    // the joins finish.
    ~GlobalQueue() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        cv_.notify_all();
        for (auto& worker : workers_) worker.join();
    }
    void post(RunLoop::Task task) {
        {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
        }
        cv_.notify_one();
    }
    void waitIdle() {
        std::unique_lock lock(mutex_);
        // running_ is raised under the same lock that pops a task, so there is no moment when a
        // task is neither queued nor counted as running.
        idle_.wait(lock, [&] { return tasks_.empty() && running_ == 0; });
    }

private:
    void work() {
        for (;;) {
            RunLoop::Task task;
            {
                std::unique_lock lock(mutex_);
                cv_.wait(lock, [&] { return stop_ || !tasks_.empty(); });
                if (tasks_.empty()) return;
                task = std::move(tasks_.front());
                tasks_.pop_front();
                ++running_;
            }
            task();
            {
                std::lock_guard lock(mutex_);
                --running_;
            }
            idle_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable cv_, idle_;
    std::deque<RunLoop::Task> tasks_;
    std::vector<std::thread> workers_;
    int running_ = 0;
    bool stop_ = false;
};

GlobalQueue& globalQueue() {
    static GlobalQueue queue;
    return queue;
}

}  // namespace

RunLoop::RunLoop() : mainThread_(std::this_thread::get_id()), pump_(std::make_shared<ConditionPump>()) {}

RunLoop& RunLoop::main() {
    // Created on first use and kept for the life of the process. It is registered for process
    // reset, which clears its pending work.
    static RunLoop* loop = [] {
        auto* created = new RunLoop();
        registerProcessReset([created] { created->reset(); });
        return created;
    }();
    return *loop;
}

void RunLoop::bindToCurrentThread() {
    std::lock_guard lock(mutex_);
    mainThread_ = std::this_thread::get_id();
}

bool RunLoop::isMainThread() const {
    std::lock_guard lock(mutex_);
    return std::this_thread::get_id() == mainThread_;
}

// The task is queued with id 0, which cancel ignores, so a plain post cannot be cancelled. The
// count returned is fifoCount_ just after this task was counted.
std::uint64_t RunLoop::post(Task task) {
    std::shared_ptr<RunLoopPump> pump;
    std::uint64_t count;
    {
        std::lock_guard lock(mutex_);
        tasks_.emplace_back(0, std::move(task));
        count = ++fifoCount_;
        pump = pump_;
    }
    pump->wake();
    return count;
}

RunLoop::TimerId RunLoop::postDelayed(Duration delay, Task task) {
    std::shared_ptr<RunLoopPump> pump;
    TimerId id;
    {
        std::lock_guard lock(mutex_);
        id = nextTimerId_++;
        // A zero or negative delay queues the task right away, but with its id, so cancel can
        // still remove it before it runs.
        if (delay <= Duration::zero()) {
            tasks_.emplace_back(id, std::move(task));  // "after a delay of zero" is a plain later turn
            ++fifoCount_;
        } else {
            // A multimap keeps timers with equal due times in the order they were posted.
            timers_.emplace(now() + delay, std::make_pair(id, std::move(task)));
        }
        pump = pump_;
    }
    pump->wake();
    return id;
}

// Timers are searched first, then the FIFO, and only the first entry with the id is removed. A
// task already taken to run is not affected.
void RunLoop::cancel(TimerId id) {
    if (id == 0) return;
    std::lock_guard lock(mutex_);
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
        if (it->second.first == id) {
            timers_.erase(it);
            return;
        }
    }
    for (auto it = tasks_.begin(); it != tasks_.end(); ++it) {
        if (it->first == id) {
            tasks_.erase(it);
            return;
        }
    }
}

bool RunLoop::runOneReady() {
    Task task;
    {
        std::lock_guard lock(mutex_);
        // A timer that came due joins the FIFO behind what is already waiting.
        const TimePoint current = now();
        // The map is ordered by due time, so the loop stops at the first timer that is not yet
        // due. Each timer moved counts as one more FIFO entry.
        while (!timers_.empty() && timers_.begin()->first <= current) {
            tasks_.push_back(std::move(timers_.begin()->second));
            timers_.erase(timers_.begin());
            ++fifoCount_;
        }
        if (tasks_.empty()) return false;
        // The task is moved out and run after the lock is released, so it can post, cancel or run
        // the loop again.
        task = std::move(tasks_.front().second);
        tasks_.pop_front();
    }
    // An empty task is skipped but still counts as one turn run.
    if (task) {
        // taskDepth_ is restored even when the task throws.
        struct Depth {
            int& depth;
            explicit Depth(int& d) : depth(d) { ++depth; }
            ~Depth() { --depth; }
        } depth(taskDepth_);
        task();
    }
    return true;
}

std::optional<TimePoint> RunLoop::nextDeadline() const {
    std::lock_guard lock(mutex_);
    if (timers_.empty()) return std::nullopt;
    return timers_.begin()->first;
}

std::uint64_t RunLoop::fifoCount() const {
    std::lock_guard lock(mutex_);
    return fifoCount_;
}

bool RunLoop::hasPendingWork() const {
    std::lock_guard lock(mutex_);
    return !tasks_.empty() || !timers_.empty();
}

void RunLoop::sleep(std::optional<Duration> timeout) {
    std::shared_ptr<RunLoopPump> pump;
    {
        std::lock_guard lock(mutex_);
        // Does not wait while tasks are queued. Timers are left to the caller's timeout.
        if (!tasks_.empty()) return;
        pump = pump_;
    }
    pump->wait(timeout);
}

void RunLoop::runUntilIdle() {
    std::shared_ptr<RunLoopPump> pump;
    {
        std::lock_guard lock(mutex_);
        pump = pump_;
    }
    pump->poll();
    while (runOneReady()) pump->poll();
}

void RunLoop::runFor(Duration span) {
    const auto held = clock();
    Clock& clk = *held;
    const TimePoint end = clk.now() + span;
    for (;;) {
        runUntilIdle();
        auto deadline = nextDeadline();
        // With a manual clock, time is stepped to each deadline within the span and what came due
        // is run. With timers at 30 and 200 ms and a span of 100 ms, the clock is set to 30, then
        // to 100, and the 200 ms timer stays queued. std::max keeps the clock from moving back.
        if (clk.isManual()) {
            if (deadline && *deadline <= end) {
                static_cast<ManualClock&>(clk).set(std::max(*deadline, clk.now()));
                continue;
            }
            static_cast<ManualClock&>(clk).set(std::max(end, clk.now()));
            runUntilIdle();
            return;
        }
        TimePoint current = now();
        if (current >= end) return;
        // Sleeps until the earlier of the next deadline and the end; a post wakes it early, and
        // the loop checks again.
        TimePoint wakeAt = deadline ? std::min(*deadline, end) : end;
        sleep(wakeAt - current);
    }
}

bool RunLoop::runUntil(const std::function<bool()>& done, Duration timeout) {
    // The timeout is measured on steady_clock, not on the loop's clock, so a manual clock that no
    // one advances cannot make it wait forever.
    const auto end = std::chrono::steady_clock::now() + timeout;
    const auto held = clock();
    const Clock& clk = *held;
    for (;;) {
        runUntilIdle();
        if (done()) return true;
        auto current = std::chrono::steady_clock::now();
        if (current >= end) return false;
        // Polls every 1 ms with a manual clock and every 50 ms otherwise. With a real clock the
        // wait is also cut short at the next timer, never below zero.
        Duration wait = std::min<Duration>(end - current, std::chrono::milliseconds(clk.isManual() ? 1 : 50));
        if (!clk.isManual()) {
            if (auto deadline = nextDeadline()) wait = std::max(Duration::zero(), std::min(wait, *deadline - now()));
        }
        sleep(wait);
    }
}

void RunLoop::run() {
    {
        std::lock_guard lock(mutex_);
        // Clearing quit_ here means a quit() made before run() starts is not kept.
        quit_ = false;
    }
    auto quitting = [this] {
        std::lock_guard lock(mutex_);
        return quit_;
    };
    for (;;) {
        std::shared_ptr<RunLoopPump> pump;
        {
            std::lock_guard lock(mutex_);
            pump = pump_;
        }
        // A quit is honoured at the next turn, however much work stays queued.
        pump->poll();
        while (!quitting() && runOneReady()) pump->poll();
        if (quitting()) return;
        auto deadline = nextDeadline();
        std::optional<Duration> wait;
        // With no timers, wait stays nullopt and the sleep lasts until a wake.
        if (deadline) wait = std::max(Duration::zero(), *deadline - now());
        sleep(wait);
    }
}

void RunLoop::quit() {
    std::shared_ptr<RunLoopPump> pump;
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
        pump = pump_;
    }
    // The wake makes a run loop that is sleeping see the flag at once.
    pump->wake();
}

void RunLoop::setPump(std::shared_ptr<RunLoopPump> pump) {
    std::lock_guard lock(mutex_);
    // A null pump puts back a fresh ConditionPump, so pump_ is never null.
    pump_ = pump ? std::move(pump) : std::make_shared<ConditionPump>();
}

void RunLoop::reset() {
    std::deque<std::pair<TimerId, Task>> tasks;
    std::multimap<TimePoint, std::pair<TimerId, Task>> timers;
    {
        std::lock_guard lock(mutex_);
        // The queues are swapped out under the lock, and their contents are destroyed when the
        // locals go out of scope.
        tasks.swap(tasks_);
        timers.swap(timers_);
        ++fifoCount_;  // what was newest is gone
        quit_ = false;
    }
    // Destroyed outside the lock: a task's captures may post or cancel while being destroyed.
}

// Tasks run on the pool's worker threads in the order posted, several at once, and never on this
// loop.
void dispatchGlobalAsync(RunLoop::Task task) { globalQueue().post(std::move(task)); }
void waitForGlobalQueue() { globalQueue().waitIdle(); }

}  // namespace platform
