#include "app/BuiltinClasses.h"

#include "shell/BRSClassRegistry.h"

void registerBuiltinClasses() {
    registerShellClasses();
}
