#pragma once
// The field ids of an "ArchetypeType" record of the level resource stream, shared by
// the archetype manager (ai/agent/CArchetypeManager.h) and the level writer in tools/.
// Field ids are the CRC-32 of names the program does not keep. Header only.
//
// The four parachute fields are this program's choice of meaning for fields the
// record describes only as "copied into the agent at initialisation" (minimum and
// maximum descent speed, horizontal speed) and "passed to the parachute when it
// lands" (the fade time of the released parachute).

#include <cstdint>

#include "core/NameCrc.h"
#include "scriptobjects/PlacedTriggerFields.h"

namespace ArchetypeField {
constexpr uint32_t kType = NameCrc("ArchetypeType");
constexpr uint32_t kMaxHealth = PlacedTriggerField::kMaxHealth;
constexpr uint32_t kCanGoProne = NameCrc("CanGoProne");
constexpr uint32_t kNemesis = 0xBC3435E0;
constexpr uint32_t kFlag = 0x94BB8E51;
constexpr uint32_t kTargetingRange = 0x6F3410F9;
constexpr uint32_t kBurstMin = 0x3401CBB4;
constexpr uint32_t kBurstMax = 0x080CF4ED;
constexpr uint32_t kThrowIntervalMin = 0xBFA002CD;
constexpr uint32_t kThrowIntervalMax = 0x83AD3D94;
constexpr uint32_t kThrowRange = 0xCBC5A008;
constexpr uint32_t kValue1 = NameCrc("HearingRadius");
constexpr uint32_t kFieldOfView = 0x98960287;  // the full view angle, degrees
constexpr uint32_t kAccuracy[4] = {0x6AEB798E, 0x6A3361D5, 0x6DFC09BE, 0xF06FC472};
constexpr uint32_t kValue2 = 0xFDE92222;
constexpr uint32_t kLeadTime = 0x6BFA4FD4;
constexpr uint32_t kMemoryTime = 0xB69E07BB;
constexpr uint32_t kParachuteMinDescentSpeed = 0xDCF9CAC7;
constexpr uint32_t kParachuteMaxDescentSpeed = 0xE0F4F59E;
constexpr uint32_t kParachuteFadeTime = 0x3AC945EC;
constexpr uint32_t kParachuteHorizontalSpeed = 0x7373FEF3;
constexpr uint32_t kGoodShotTolerance = 0x874F8503;
constexpr uint32_t kAimLagAtRange = 0xCF27DCAC;
constexpr uint32_t kAimLagAtZeroRange = 0xCE2B4618;
constexpr uint32_t kTacticsList = 0x6AF953F6;
}  // namespace ArchetypeField
