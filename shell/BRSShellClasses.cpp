#include "shell/BRSClassRegistry.h"

void registerShellClasses() {
}
