#include "shell/BRSClassRegistry.h"
#include "shell/BRSLocalStorage.h"
#include "shell/BRSUIWebViewEngine.h"

void registerShellClasses() {
    BRSClassRegistry::registerClass<BRSUIWebViewEngine>("BRSUIWebViewEngine");
    BRSClassRegistry::registerClass<BRSLocalStorage>("BRSLocalStorage");
}
