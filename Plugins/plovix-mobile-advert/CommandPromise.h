#pragma once

#include <memory>
#include <string>

class BRSCommandDelegate;

// The answer channel of one page command of the advert plugin: resolve answers the command with
// status OK, reject with status ERROR, each with a text message and without keeping the page's
// callback. Shared by whoever may answer (the action, an advert object, the consent completions);
// it keeps the command delegate alive while it lives. It keeps no record of answers: each call
// sends one more result, and a promise dropped unanswered sends nothing. Main thread only.
class CommandPromise {
public:
    CommandPromise(std::string callback, std::shared_ptr<BRSCommandDelegate> delegate)
        : callback_(std::move(callback)), delegate_(std::move(delegate)) {}

    const std::string& callback() const { return callback_; }
    void setCallback(std::string callback) { callback_ = std::move(callback); }
    const std::shared_ptr<BRSCommandDelegate>& delegate() const { return delegate_; }
    void setDelegate(std::shared_ptr<BRSCommandDelegate> delegate) { delegate_ = std::move(delegate); }

    void resolve(const std::string& message) const;
    void reject(const std::string& message) const;

private:
    std::string callback_;
    std::shared_ptr<BRSCommandDelegate> delegate_;
};
