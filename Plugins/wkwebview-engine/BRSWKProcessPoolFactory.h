#pragma once

#include <memory>

#include "platform/web/ProcessPool.h"

// Gives every newer web view of the process one shared web-content process pool.
class BRSWKProcessPoolFactory {
public:
    // The process's one factory, made on first use; safe when several threads ask at once.
    static std::shared_ptr<BRSWKProcessPoolFactory> sharedFactory();

    BRSWKProcessPoolFactory() : sharedPool_(std::make_shared<platform::ProcessPool>()) {}

    std::shared_ptr<platform::ProcessPool> sharedProcessPool() const { return sharedPool_; }
    std::shared_ptr<platform::ProcessPool> sharedPool() const { return sharedPool_; }
    void setSharedPool(std::shared_ptr<platform::ProcessPool> pool) { sharedPool_ = std::move(pool); }

private:
    std::shared_ptr<platform::ProcessPool> sharedPool_;
};
