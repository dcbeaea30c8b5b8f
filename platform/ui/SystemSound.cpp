/*
 * Records played sound ids on the simulated device instead of playing them.
 */
#include "platform/ui/SystemSound.h"

#include "platform/ui/SimulatedDevice.h"

namespace platform {

void playSystemSound(SystemSoundId soundId) { SimulatedDevice::shared().recordPlayedSound(soundId); }

}  // namespace platform
