#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// A URL response cache: its capacities and disk path. The process has one shared cache, which an
// application may replace with its own.
class UrlCache {
public:
    UrlCache(std::uint64_t memoryCapacity, std::uint64_t diskCapacity, std::string diskPath)
        : memoryCapacity_(memoryCapacity), diskCapacity_(diskCapacity), diskPath_(std::move(diskPath)) {}

    static std::shared_ptr<UrlCache> shared();  // a default cache until setShared()
    static void setShared(std::shared_ptr<UrlCache> cache);

    std::uint64_t memoryCapacity() const { return memoryCapacity_; }
    std::uint64_t diskCapacity() const { return diskCapacity_; }
    const std::string& diskPath() const { return diskPath_; }

    void removeAllCachedResponses() { ++removeAllCount_; }
    int removeAllCachedResponsesCount() const { return removeAllCount_; }  // tests

private:
    std::uint64_t memoryCapacity_;
    std::uint64_t diskCapacity_;
    std::string diskPath_;
    int removeAllCount_ = 0;
};

}  // namespace platform
