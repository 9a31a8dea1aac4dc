#pragma once
// The rig records of the level resource stream and the mounted-gun definitions: their
// type ids, field ids and the values their lists carry. Shared by the readers
// (ai/rigs/RigManager.h, ai/rigs/MMGManager.h) and the writer in tools/. Ids are the CRC-32 of
// the names. Header only.

#include <cstdint>

#include "core/NameCrc.h"
#include "core/ResourceFields.h"

namespace AI::RuntimeRig {

namespace RigRecordType {
constexpr uint32_t kDefinition = NameCrc("RuntimeRigDefinitionType");
constexpr uint32_t kEntry = NameCrc("RuntimeRigEntryDefinitionType");
constexpr uint32_t kExit = NameCrc("RuntimeRigExitDefinitionType");
constexpr uint32_t kTemplate = NameCrc("RuntimeRigTemplateType");
constexpr uint32_t kCollection = NameCrc("RuntimeRigCollectionType");
constexpr uint32_t kInstance = NameCrc("RuntimeRigInstanceType");
}  // namespace RigRecordType

// Rig definition record.
namespace RigDefinitionField {
constexpr uint32_t kType = ResourceField::kType;              // CRC: the rig type
constexpr uint32_t kRadius = ResourceField::kRadius;          // float
constexpr uint32_t kAnimPackages[3] = {0x4E637914, 0x9EF415B4, 0x62682DCE};  // CRC each
constexpr uint32_t kEntryCount = NameCrc("EntryCount");  // int
constexpr uint32_t kExitCount = NameCrc("ExitCount");    // int
constexpr uint32_t kPlayerCollision = NameCrc("PlayerCollision");  // int: non-zero sets flag 0x80
constexpr uint32_t kProtocols[2] = {0xE65D80AF, 0x5C5A5DF4};  // lists of protocol values
constexpr uint32_t kSkeleton = ResourceField::kSkeleton;      // asset id
}  // namespace RigDefinitionField

// Entry and exit alias records.
namespace RigAliasField {
constexpr uint32_t kDefinition = NameCrc("Definition");  // CRC: the owning definition's name
constexpr uint32_t kPosition = ResourceField::kPosition;  // 3 floats, relative to the rig
constexpr uint32_t kRotation = ResourceField::kRotation;  // 4 floats x, y, z, -w, relative to the rig
constexpr uint32_t kPose = 0xA489FB91;        // CRC
constexpr uint32_t kAnimation = NameCrc("AnimState");   // CRC
constexpr uint32_t kEntryFlag = 0x23FC7FE9;   // int, entries only: non-zero sets alias flag 0x40
}  // namespace RigAliasField

// Template and placed rig records.
namespace RigInstanceField {
constexpr uint32_t kDefinition = NameCrc("Definition");  // CRC
constexpr uint32_t kCollection = NameCrc("Collection");  // CRC
constexpr uint32_t kPosition = ResourceField::kPosition;  // 3 floats
constexpr uint32_t kRotation = ResourceField::kRotation;  // 4 floats x, y, z, -w
constexpr uint32_t kNeighbour = NameCrc("Neighbor");  // 2 CRC: the neighbour's name and the side
constexpr uint32_t kVisibility = NameCrc("Visability");  // list of visibility values
constexpr uint32_t kLeftSide = NameCrc("Left");
constexpr uint32_t kRightSide = NameCrc("Right");
}  // namespace RigInstanceField

// Collection template record.
namespace RigCollectionField {
constexpr uint32_t kRadius = ResourceField::kRadius;  // float
constexpr uint32_t kFlag = 0x23FC7FE9;      // int: non-zero sets collection flag 0x40
constexpr uint32_t kRigCount = NameCrc("RigCount");  // int, kept only
}  // namespace RigCollectionField

// A protocol value of a definition's lists and the definition flag it sets.
struct RigFlagValue {
  uint32_t value;
  uint32_t flag;
};
inline constexpr RigFlagValue kProtocolValues[] = {
    {NameCrc("COVER_POINT"), 0x00400000},
    {NameCrc("FIXED_FIRE"), 0x00800000},
    {NameCrc("HIT_REACT"), 0x01000000},  // hit reaction
    {NameCrc("DEATH_REACT"), 0x02000000},  // death reaction
    {NameCrc("MELEE"), 0x04000000},
    {NameCrc("ICS"), 0x08000000},  // in-context scene
    {NameCrc("MMG"), 0x10000000},  // mounted gun
    {0xA2F9A746, 0x20000000},
    {NameCrc("PATH"), 0x40000000},
    {NameCrc("PLAYER_ICS"), 0x80000000},  // player in-context scene
};
// A visibility value of a rig's list and the rig flag it sets.
inline constexpr RigFlagValue kVisibilityValues[] = {
    {NameCrc("HighLeft"), 0x00000400},
    {NameCrc("MiddleLeft"), 0x00000800},
    {NameCrc("LowLeft"), 0x00001000},
    {NameCrc("HighCenter"), 0x00002000},
    {NameCrc("MiddleCenter"), 0x00004000},
    {NameCrc("LowCenter"), 0x00008000},
    {NameCrc("HighRight"), 0x00010000},
    {NameCrc("MiddleRight"), 0x00020000},
    {NameCrc("LowRight"), 0x00040000},
    {NameCrc("Left"), 0x00080000},
    {NameCrc("Right"), 0x00100000},
    {NameCrc("Back"), 0x00200000},
};

// Mounted-gun definition record ("MMGDefinitionType"); five integers each.
namespace MMGDefinitionField {
constexpr uint32_t kType = NameCrc("MMGDefinitionType");
constexpr uint32_t kRigType = NameCrc("RigType");  // the rig definition's name
constexpr uint32_t kPlayerGun = 0x573A90B6;      // the weapon a mounting player gets
constexpr uint32_t kEnemyGun = 0x25571DB3;       // the weapon a mounting soldier gets
constexpr uint32_t kWeaponObject = NameCrc("WeaponObject");  // static-object type of the gun model (0: none)
constexpr uint32_t kMountObject = NameCrc("MountObject");  // static-object type of the mount model (0: none)
}  // namespace MMGDefinitionField

}  // namespace AI::RuntimeRig
