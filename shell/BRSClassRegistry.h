#pragma once

#include <functional>
#include <memory>
#include <string>

#include "shell/BRSObject.h"

// Class lookup by run-time name. Filled explicitly at start-up (registerBuiltinClasses() of the
// app, registerShellClasses() of the shell); tests register their own classes.
//
// Threading: any thread (one lock guards the table; factories run outside it).
// Lifetime: the table lives for the process; a registration replaces an earlier one of the same
// name. create() hands the caller the only reference to the new object.
namespace BRSClassRegistry {

using Factory = std::function<std::shared_ptr<BRSObject>()>;

void registerClass(const std::string& name, Factory factory);
bool classExists(const std::string& name);
// A new instance made by the class's factory (its plain constructor only), or nullptr when no class
// of that name is registered.
std::shared_ptr<BRSObject> create(const std::string& name);

template <typename T>
void registerClass(const std::string& name) {
    registerClass(name, [] { return std::static_pointer_cast<BRSObject>(std::make_shared<T>()); });
}

}  // namespace BRSClassRegistry

// Registers the classes of the shell library itself (its engines and built-in plugins).
void registerShellClasses();
