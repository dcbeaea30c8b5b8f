/*
 * Registers six shell classes with the class registry, each under its own class name, so that code
 * that asks the registry by name can find them; lookups by these names depend on this having run
 * first.
 */
#include "shell/BRSClassRegistry.h"
#include "shell/BRSGestureHandler.h"
#include "shell/BRSHandleOpenURL.h"
#include "shell/BRSIntentAndNavigationFilter.h"
#include "shell/BRSLocalStorage.h"
#include "shell/BRSLogger.h"
#include "shell/BRSUIWebViewEngine.h"

void registerShellClasses() {
    BRSClassRegistry::registerClass<BRSIntentAndNavigationFilter>("BRSIntentAndNavigationFilter");
    BRSClassRegistry::registerClass<BRSUIWebViewEngine>("BRSUIWebViewEngine");
    BRSClassRegistry::registerClass<BRSLocalStorage>("BRSLocalStorage");
    BRSClassRegistry::registerClass<BRSLogger>("BRSLogger");
    BRSClassRegistry::registerClass<BRSGestureHandler>("BRSGestureHandler");
    BRSClassRegistry::registerClass<BRSHandleOpenURL>("BRSHandleOpenURL");
}
