/*
 * Runs tasks one at a time on a worker thread that async() starts on first use, under the mutex.
 * That one mutex guards the deque and the running_ and stopping_ flags; wake_ wakes the worker and
 * idle_ wakes waitUntilIdle.
 */
#include "platform/core/SerialQueue.h"

namespace platform {

SerialQueue::SerialQueue(std::string label) : label_(std::move(label)) {}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard lock(mutex_);
        // Setting stopping_ drops nothing: the worker keeps running queued tasks and returns only
        // once the deque is empty.
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void SerialQueue::async(Task task) {
    if (!task) return;
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
        // The thread is started while the lock is held, so two concurrent first posts cannot both
        // start a worker.
        if (!thread_.joinable()) thread_ = std::thread([this] { work(); });
    }
    wake_.notify_one();
}

bool SerialQueue::isCurrent() const {
    std::lock_guard lock(mutex_);
    // Before the first task, thread_ holds a default id, which matches no running thread, so this
    // is false everywhere.
    return thread_.get_id() == std::this_thread::get_id();
}

void SerialQueue::waitUntilIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return tasks_.empty() && !running_; });
}

void SerialQueue::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
        if (tasks_.empty()) return;  // stopping, nothing left
        Task task = std::move(tasks_.front());
        tasks_.pop_front();
        running_ = true;
        lock.unlock();
        task();
        task = nullptr;  // its captures go before the queue counts as idle
        lock.lock();
        running_ = false;
        // Notifies only when the deque is empty and after running_ is cleared, so the
        // waitUntilIdle predicate holds when it wakes.
        if (tasks_.empty()) idle_.notify_all();
    }
}

}  // namespace platform
