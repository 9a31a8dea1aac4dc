#pragma once
// The placed property of an objective point and of a squad definition, read by field
// id (the CRC-32 of the field's name) by the points and squads and written by the
// level writer's `objective` and `squad` lines (tools/writers/SquadWriter.h).

#include <cstdint>

#include "core/NameCrc.h"

namespace AI::ObjectivePointField {

// The objective point's script class key (a constant, not the CRC of a name): the
// writer names the class with a text whose CRC-32 is this.
constexpr uint32_t kClassKey = 0x0AF9854F;

constexpr uint32_t kId = 0x98E4383E;                    // CRC of the point's name
constexpr uint32_t kNextId = 0x79A07C5C;                // CRC; 0 ends the chain
constexpr uint32_t kSquadId = 0xE2531FD0;               // CRC; also the squad definition's id
constexpr uint32_t kWaitTime = 0x0FD5D8D6;              // integer, seconds
constexpr uint32_t kSquadRadius = 0x8035BE72;           // float
constexpr uint32_t kMicroObjectiveThreshold = NameCrc("MicroObjectiveThreshold");  // float
constexpr uint32_t kMaintainDistance = 0xE4667799;      // float
constexpr uint32_t kEngagementDistance = 0x4D44739F;    // float
constexpr uint32_t kBreakingDistance = 0xB8269F67;      // float
constexpr uint32_t kFurtherEnum = NameCrc("Archetype");  // enum, kept and not read by squads
constexpr uint32_t kTacticsList = NameCrc("Tactics");   // CRC of a tactics list's name
constexpr uint32_t kFormation = NameCrc("Formation");   // enum: the squad command 0-7
constexpr uint32_t kIncludeGroups = 0xBAA082BC;         // list of group CRCs
constexpr uint32_t kExcludeGroups = 0x4F637913;         // list of group CRCs
constexpr uint32_t kLocomotionSpeed = NameCrc("LocomotionSpeed");  // enum 0-4 when present
constexpr uint32_t kIdleStance = NameCrc("IdleStance");  // enum 0-3 when present
constexpr uint32_t kAILODSetting = NameCrc("AILODSetting");  // CRC of a level-of-detail setting
constexpr uint32_t kMessages = 0x15326D2B;              // list: messages sent when reached
constexpr uint32_t kMessageGroups = 0x26CA3823;         // list: groups they are sent to

// Yes/no fields and the flag bit each sets.
struct FlagField {
  uint32_t field;
  uint32_t flag;
};
constexpr FlagField kFlagFields[] = {
    {0x82FD1B5E, 0x10}, {0x7A2B3667, 0x02}, {0x550171D1, 0x20},
    {NameCrc("Invincible"), 0x40}, {0xE82C5081, 0x80}, {0x83D1F6AF, 0x200},
};

}  // namespace AI::ObjectivePointField

namespace AI::SquadDefinitionField {

// The placed property's class, handed to the squads' creation callback.
constexpr const char* kClassName = "SquadDefinition";

constexpr uint32_t kSquadId = ObjectivePointField::kSquadId;  // CRC of the squad's name
constexpr uint32_t kBehavior = NameCrc("Behavior");          // enum: GpsBehaviorEnum
constexpr uint32_t kFirstPointId = 0x7D6EF4C1;               // CRC of the first point's name

}  // namespace AI::SquadDefinitionField
