#pragma once

#include <memory>
#include <string>

// The root of the shell's classes that are made by name (plugins and engines): what the class
// registry creates, and what the shell tests with dynamic casts where the object model asks
// whether an object "is a" class or "answers" a protocol.
class BRSObject : public std::enable_shared_from_this<BRSObject> {
public:
    virtual ~BRSObject() = default;

    // The name the class was made under by the class registry ("" for objects made directly).
    const std::string& className() const { return className_; }
    void setClassName(std::string name) { className_ = std::move(name); }

    template <typename T>
    std::shared_ptr<T> sharedAs() { return std::dynamic_pointer_cast<T>(shared_from_this()); }
    template <typename T>
    std::weak_ptr<T> weakAs() { return sharedAs<T>(); }

private:
    std::string className_;
};
