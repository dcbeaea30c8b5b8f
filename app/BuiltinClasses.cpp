/*
 * Makes the shell's classes, then the engine and plugin classes, known to BRSClassRegistry by
 * name, so config.xml can name any of them.
 */
#include "app/BuiltinClasses.h"

#include "Plugins/brisel-plugin-file/BRSFile.h"
#include "Plugins/in-app-browser/BRSInAppBrowser.h"
#include "Plugins/plovix-mobile-advert/PlovixAd.h"
#include "Plugins/status-bar/BRSStatusBar.h"
#include "Plugins/vibration/BRSVibration.h"
#include "Plugins/wkwebview-engine/BRSWKWebViewEngine.h"
#include "shell/BRSClassRegistry.h"

void registerBuiltinClasses() {
    registerShellClasses();
    // Four of the six engine and plugin classes are registered under literal names; the last two
    // use their own kClassName constants.
    BRSClassRegistry::registerClass<BRSWKWebViewEngine>("BRSWKWebViewEngine");
    BRSClassRegistry::registerClass<BRSStatusBar>("BRSStatusBar");
    BRSClassRegistry::registerClass<BRSVibration>("BRSVibration");
    BRSClassRegistry::registerClass<BRSFile>("BRSFile");
    BRSClassRegistry::registerClass<BRSInAppBrowser>(BRSInAppBrowser::kClassName);
    BRSClassRegistry::registerClass<PlovixAd>(PlovixAd::kClassName);
}
