#pragma once

#include <string>

namespace platform {

// An error reported as a value: a domain, a code within it and a readable description.
struct Error {
    std::string domain;
    long code = 0;
    std::string description;

    bool operator==(const Error&) const = default;
};

}  // namespace platform
