#include "app/BuiltinClasses.h"

#include "Plugins/wkwebview-engine/BRSWKWebViewEngine.h"
#include "shell/BRSClassRegistry.h"

void registerBuiltinClasses() {
    registerShellClasses();
    BRSClassRegistry::registerClass<BRSWKWebViewEngine>("BRSWKWebViewEngine");
}
