/*
 * Maps the page's "vibrate" action to the system vibrate sound, ignores the arguments and sends no
 * answer.
 */
#include "Plugins/vibration/BRSVibration.h"

#include "platform/ui/SystemSound.h"

const BRSPlugin::ActionTable& BRSVibration::actionTable() const {
    static const ActionTable table{action("vibrate", &BRSVibration::vibrate)};
    return table;
}

void BRSVibration::vibrate(const BRSInvokedUrlCommand&) { platform::playSystemSound(platform::kSystemSoundVibrate); }
