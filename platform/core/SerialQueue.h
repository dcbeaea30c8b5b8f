#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace platform {

// A queue with one thread of its own: tasks run one after another, in the order they were added,
// never on the adding thread. The thread starts with the first task and is joined when the queue
// goes away (after the tasks still queued have run).
class SerialQueue {
public:
    using Task = std::function<void()>;

    explicit SerialQueue(std::string label);
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const std::string& label() const { return label_; }

    void async(Task task);  // thread-safe
    bool isCurrent() const;  // whether the caller runs on this queue's thread
    // Blocks until no task is queued or running (tests; never call it from the queue itself).
    void waitUntilIdle();

private:
    void work();

    const std::string label_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Task> tasks_;
    bool running_ = false;  // a task is running
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace platform
