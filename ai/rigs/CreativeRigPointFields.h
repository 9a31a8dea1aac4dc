#pragma once
// Field ids of a creative rig point's placed record (the script class
// "CreativeRigPoint", ai/rigs/CreativeRigPoint.h), shared with the level writer in tools/,
// which refuses a point without its rig type. The occasions' fields and the rig
// events' messages are every rig point's: the in-context-scene point (ai/rigs/ICSPoint.h)
// reads them here too. Header only.

#include <cstdint>

#include "core/NameCrc.h"
#include "scriptobjects/PlacedTriggerFields.h"

namespace CreativeRigPointField {
// The script class.
constexpr uint32_t kClassId = NameCrc("CreativeRigPoint");
// text: the rig type's name; the CRC-32 of its base name is the type of the rig the
// point owns while active.
constexpr uint32_t kRuntimeRig = NameCrc("RuntimeRig");
constexpr uint32_t kStartActive = PlacedTriggerField::kStartActive;  // bool
// bool: the first soldier to leave the rig disables the point.
constexpr uint32_t kDisableWhenLeft = PlacedTriggerField::kOneShot;
// list: the groups whose soldiers may use the rig; empty admits everybody.
constexpr uint32_t kFilter = PlacedTriggerField::kGroupFilter;

// What the point sends on one occasion: its message list, its group list and its
// sound alias (0 for none).
struct Occasion {
  uint32_t messages, groups, sound;
};
inline constexpr Occasion kEnter{0xF2BE3C91, 0x219931C1, 0x54244391};
inline constexpr Occasion kLeave{0x34133109, 0x24207560, 0x519D0730};
constexpr int kScriptEventCount = 5;
// The script events' messages and what the point sends on each.
inline constexpr uint32_t kScriptEventMessages[kScriptEventCount] = {0xE8869A14, 0x718FCBAE, 0x0688FB38,
                                                                     0x98EC6E9B, 0xEFEB5E0D};
inline constexpr Occasion kScriptEvents[kScriptEventCount] = {{0x70EF3FAA, 0x655E70BD, 0x10E302ED},
                                                              {0x4962036F, 0x54B66A20, 0x210B1870},
                                                              {0x5E19172C, 0xF2C16194, 0x877C13C4},
                                                              {0x3A787AE5, 0x37665F1A, 0x42DB2D4A},
                                                              {755199654u, 0x911154AE, 0xE4AC26FE}};
}  // namespace CreativeRigPointField
