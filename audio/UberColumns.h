#pragma once
// The columns of the alias table (audio.ubr) and the bus table (audio.bus): each is
// known by the CRC-32 of its name only. The readable names are the ones the table
// writer (kestrel-pack ubr / bus) accepts in a source's heading; any other heading is
// hashed as it stands.

#include <cstdint>

#include "core/NameCrc.h"

namespace Vantor {

struct UberColumnName {
  const char* name;
  uint32_t crc;
  uint32_t typeCode;  // the cell type the column is written with
};

// Alias-table columns.
inline constexpr uint32_t kColumnAlias = NameCrc("Alias");     // 32-bit: the row's alias CRC
inline constexpr uint32_t kColumnBankMask = 0x7FFF5F24;       // code 5: bank types holding the patch
inline constexpr uint32_t kColumnPatch = 0xBC1069FF;          // s16: patch or archive entry
inline constexpr uint32_t kColumnSlotCount = 0x55C19453;      // u8
inline constexpr uint32_t kColumnVolumeMin = 0xCEB353D1;      // s8 percent
inline constexpr uint32_t kColumnVolumeMax = 0xF2BE6C88;      // s8 percent
inline constexpr uint32_t kColumnPitchMin = 0xA2BF7614;       // s16, 4096 = unchanged
inline constexpr uint32_t kColumnPitchMax = 0x9EB2494D;       // s16
inline constexpr uint32_t kColumnDelayMin = 0x4045BDB6;       // s16 frame ticks
inline constexpr uint32_t kColumnDelayMax = 0x7C4882EF;       // s16
inline constexpr uint32_t kColumnCurve = 0xEEC5BFE7;          // s8, 0 to 7
inline constexpr uint32_t kColumnAttenuation = 0x80D01564;    // float, curve 0
inline constexpr uint32_t kColumnMinDistance = 0xE3C7A1D0;    // s16
inline constexpr uint32_t kColumnMaxDistance = 0xC60922ED;    // s16
inline constexpr uint32_t kColumnPositional = 0xF33D5C14;     // u8
inline constexpr uint32_t kColumnFollow = NameCrc("Update");   // u8
inline constexpr uint32_t kColumnLooping = NameCrc("Loop");    // u8
inline constexpr uint32_t kColumnBusId = 0xC6D01E9F;          // 32-bit
inline constexpr uint32_t kColumnCategory = NameCrc("Category");  // s8
inline constexpr uint32_t kColumnGroup = 0xC016BADA;          // u8: group bits 0-6, recently played bit 7
inline constexpr uint32_t kColumnWeight = 0xA9B0AC1E;         // s8
inline constexpr uint32_t kColumnProbability = 0x32B69800;    // s8 percent
inline constexpr uint32_t kColumnVoiceLimit = 0x8E560C62;     // code 0: limit bits 0-3, count bits 4-7
inline constexpr uint32_t kColumnUnusedFlag = 0xBAF43B83;     // u8, copied only
inline constexpr uint32_t kColumnUnusedValue = 0xCEAE16CB;    // s16, copied only
inline constexpr uint32_t kColumnUnused70A = 0x56AE3D9A;      // s16, copied when nonzero
inline constexpr uint32_t kColumnUnused70B = 0xF9C744F3;      // s16, copied when nonzero

// Bus-table columns.
inline constexpr uint32_t kBusColumnName = 0x59D90ECB;        // 32-bit
inline constexpr uint32_t kBusColumnTarget = 0xCE7EDCD6;      // 32-bit bus id
inline constexpr uint32_t kBusColumnVolume = 0xBCE86DAD;      // code 3: s16 percent
inline constexpr uint32_t kBusColumnVolumeTime = 0x5E598A12;  // code 2: u16 ticks
inline constexpr uint32_t kBusColumnPitch = 0xCAC9A5A6;       // s16 percent
inline constexpr uint32_t kBusColumnPitchTime = 0xB53BB008;   // u16 ticks
inline constexpr uint32_t kBusColumnFx = 0xF2FE34A5;          // s16 percent
inline constexpr uint32_t kBusColumnFxTime = 0x33EC384B;      // u16 ticks
inline constexpr uint32_t kBusColumnFxBus = 0x0163C379;       // u8 read signed
// The target of the music bus.
inline constexpr uint32_t kMusicBusTarget = NameCrc("Music");

// Headings the writer knows, with the type each is written with (alias table first).
inline constexpr UberColumnName kAliasColumnNames[] = {
    {"Alias", kColumnAlias, 7},          {"BankMask", kColumnBankMask, 5},
    {"Patch", kColumnPatch, 2},          {"SlotCount", kColumnSlotCount, 1},
    {"VolMin", kColumnVolumeMin, 1},     {"VolMax", kColumnVolumeMax, 1},
    {"PitchMin", kColumnPitchMin, 2},    {"PitchMax", kColumnPitchMax, 2},
    {"DelayMin", kColumnDelayMin, 2},    {"DelayMax", kColumnDelayMax, 2},
    {"Curve", kColumnCurve, 1},          {"Attenuation", kColumnAttenuation, 6},
    {"MinDist", kColumnMinDistance, 2},  {"MaxDist", kColumnMaxDistance, 2},
    {"Positional", kColumnPositional, 1}, {"Update", kColumnFollow, 1},
    {"Loop", kColumnLooping, 1},         {"Bus", kColumnBusId, 4},
    {"Category", kColumnCategory, 1},    {"Group", kColumnGroup, 0},
    {"Weight", kColumnWeight, 1},        {"Probability", kColumnProbability, 1},
    {"VoiceLimit", kColumnVoiceLimit, 0},
};
inline constexpr UberColumnName kBusColumnNames[] = {
    {"Name", kBusColumnName, 9},          {"Target", kBusColumnTarget, 4},
    {"Volume", kBusColumnVolume, 3},      {"VolumeTime", kBusColumnVolumeTime, 2},
    {"Pitch", kBusColumnPitch, 3},        {"PitchTime", kBusColumnPitchTime, 2},
    {"Fx", kBusColumnFx, 3},              {"FxTime", kBusColumnFxTime, 2},
    {"FxBus", kBusColumnFxBus, 1},
};

}  // namespace Vantor
