#pragma once
// The fields of the level data record (the level's "LevelSpecificDataType" resource)
// that the player's screen effects read, and their readers, through the game's
// level-data hooks (game/Services.h).

#include <cstdint>

#include "game/Services.h"
#include "render/CColor.h"

namespace PlayerLevelDataField {

// The low-health screen effects: the bloom (intensity, level, colour, fade in ticks
// and pop fade in ticks) and the blur (strength, colour, passes, pass step, alpha
// level, the outward, additive and masked switches, fade and pop fade in seconds) the
// player pushes. The record keeps their ints and their floats each in this order.
constexpr uint32_t kLowHealthBloomIntensity = 0x57DEFB48;
constexpr uint32_t kLowHealthBloomLevel = 0xBB74BF19;
constexpr uint32_t kLowHealthBloomColour[3] = {0xB88A15B2, 0xD557F159, 0xA53D05D6};
constexpr uint32_t kLowHealthBloomFadeTicks = 0xF7E3FE89;
constexpr uint32_t kLowHealthBloomPopFade = 0x91838646;
constexpr uint32_t kLowHealthBlurStrength = 0xE7CD828C;
constexpr uint32_t kLowHealthBlurColour[3] = {0xB2CB1DFC, 0xE7F260F4, 0x1AE45650};
constexpr uint32_t kLowHealthBlurOption = 0x8976C191;
constexpr uint32_t kLowHealthBlurAmount = 0xA151A747;
constexpr uint32_t kLowHealthBlurOption2 = 0x80416257;
constexpr uint32_t kLowHealthBlurSwitches[3] = {0xED9C86BC, 0x9DF67233, 0x66FC93D7};
constexpr uint32_t kLowHealthBlurFade = 0x0EB17C35;
constexpr uint32_t kLowHealthBlurPopFade = 0xBFF6E5CB;

// Rally mode's view: as the points drain to the first threshold the view moves to the
// rally field of view at its rate, at the second back to the default at the second
// rate. The five floats that follow the low-health blur in the record.
constexpr uint32_t kRallyFirstThreshold = 0x73F59AF7;
constexpr uint32_t kRallyFieldOfView = 0xA36C4ADB;
constexpr uint32_t kRallyFieldOfViewRate = 0x1192154E;
constexpr uint32_t kRallySecondThreshold = 0xD10156AE;
constexpr uint32_t kRallySecondFieldOfViewRate = 0x51D6CF3A;

// Shell shock's colours by type: bloom, blur and flash red, green and blue. Type 0's
// nine words carry no field id (its colours are black); types 1 and 2 follow.
constexpr uint32_t kShellShockColours[2][9] = {
    {0xDFE36F26, 0x9624CD1F, 0xC2547F42, 0x34713ACC, 0x59ACDE27, 0x29C62AA8, 0x8898DF98, 0xC15F7DA1, 0x952FCFFC},
    {0x50430B4F, 0x3D9EEFA4, 0x4DF41B2B, 0xF18BAC10, 0x9C5648FB, 0xEC3CBC74, 0x0738BBF1, 0x6AE55F1A, 0x1A8FAB95}};
// Whether shell shock may push a bloom (a byte, common to all types).
constexpr uint32_t kShellShockBloomAllowed = 0x9911B675;

// The record's int (or byte) and float fields; 0 without a level.
inline int32_t ReadInt(uint32_t id) {
  const auto levelDataInt = kestrel::game::g_services.levelDataInt;
  return levelDataInt != nullptr ? levelDataInt(id) : 0;
}

inline float ReadFloat(uint32_t id) {
  const auto levelDataFloat = kestrel::game::g_services.levelDataFloat;
  return levelDataFloat != nullptr ? levelDataFloat(id) : 0.0f;
}

// An opaque colour from three of the record's int fields (red, green, blue).
inline CColor ReadColour(const uint32_t* ids) {
  return CColor{static_cast<uint8_t>(ReadInt(ids[0])), static_cast<uint8_t>(ReadInt(ids[1])),
                static_cast<uint8_t>(ReadInt(ids[2])), 255};
}

}  // namespace PlayerLevelDataField
