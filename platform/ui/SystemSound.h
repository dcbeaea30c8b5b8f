#pragma once

#include <cstdint>

namespace platform {

using SystemSoundId = std::uint32_t;

// The vibration pseudo-sound.
inline constexpr SystemSoundId kSystemSoundVibrate = 4095;

// Plays a system sound; the simulated device records the id.
void playSystemSound(SystemSoundId soundId);

}  // namespace platform
