#pragma once
// Field ids of the property records of the placed sound triggers: the placed sound
// ("SoundDefTrigger") and the mix bus, occlusion, sound zone, variety bank and music
// triggers. Each trigger's one-shot flag is PlacedTriggerField::kOneShot. Header only.

#include <cstdint>

#include "core/NameCrc.h"
#include "scriptobjects/PlacedTriggerFields.h"

namespace SoundTriggerField {
// Read by the placed sound and the variety bank trigger: whether it starts enabled.
constexpr uint32_t kStartEnabled = NameCrc("StartEnabled");  // bool

// The placed sound.
constexpr uint32_t kSoundAlias = 0x2BBFA8F1;            // int, the CRC-32 of the alias
constexpr uint32_t kRestartOnAlias = 0xD758F9D3;  // bool, the restart message restarts the sound
constexpr uint32_t kIgnoreProximity = NameCrc("IgnoreProximity");  // bool
constexpr uint32_t kRepeatSound = 0x6A291F3B;           // bool
constexpr uint32_t kRepeatSeconds = NameCrc("RepeatTime");  // float, seconds
constexpr uint32_t kPlayToEnd = 0x7DE3CB58;             // bool

// The mix bus trigger: buses by the CRC-32 of their names.
constexpr uint32_t kSoundBus = NameCrc("SoundBus");          // int, on entry or "Activate"
constexpr uint32_t kExitSoundBus = NameCrc("ExitSoundBus");  // int, on leaving
// The exit bus that leaves the mix as it is.
constexpr uint32_t kNoExitBus = NameCrc("none");

// The occlusion trigger.
constexpr uint32_t kOcclusionPercent = NameCrc("OcclusionPercent");  // int, 100 = none
constexpr uint32_t kOcclusionFadeTicks = 0x458A3954;  // int, frames, in and out
constexpr uint32_t kOcclusionShape = NameCrc("VolumeType");  // enum, 0 sphere, 1 cylinder, 2 box
constexpr uint32_t kOcclusionRadius = NameCrc("Radius");  // float, sphere and cylinder
constexpr uint32_t kOcclusionTop = PlacedTriggerField::kAreaTop;  // float, cylinder, above the placement
constexpr uint32_t kOcclusionBottom = PlacedTriggerField::kAreaBottom;
// Box half extents along the placement's right, front and up axes (floats).
constexpr uint32_t kOcclusionHalfRight = PlacedTriggerField::kAreaHalfX;
constexpr uint32_t kOcclusionHalfFront = PlacedTriggerField::kAreaHalfY;
constexpr uint32_t kOcclusionHalfUp = PlacedTriggerField::kAreaHalfZ;

// The sound zone trigger.
constexpr uint32_t kSoundZone = NameCrc("SoundZone");  // int

// The variety bank trigger: the bank "L<number>.abk".
constexpr uint32_t kVarietyBank = NameCrc("BankID");  // int

// The music trigger: which changes it makes, and their values.
constexpr uint32_t kChangeMusicVolume = NameCrc("ChangeVolume");  // bool
constexpr uint32_t kSendMusicEvent = NameCrc("SendEvent");        // bool
constexpr uint32_t kSetMusicLevel = NameCrc("SetLevel");          // bool
constexpr uint32_t kSetMusicLatency = NameCrc("SetLatency");      // bool
constexpr uint32_t kMusicPercent = NameCrc("MusicPercent");       // int, volume in percent
constexpr uint32_t kMusicFadeMs = NameCrc("FadeMS");              // int, 0 sets at once
constexpr uint32_t kMusicEvent = NameCrc("EventID");              // int, game music event
constexpr uint32_t kMusicLevel = NameCrc("Intensity");            // int
constexpr uint32_t kMusicLatency = 0x7B5EB2C0;                    // int, milliseconds
}  // namespace SoundTriggerField
