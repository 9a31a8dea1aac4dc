#pragma once
// The field ids of an "AnimLightDef" property record: one animated-light definition
// (render/CAnimLight.h), keyed by the CRC-32 of the record's name. Shared by its reader
// (render/CAnimLightManager.cpp) and the level writer's `animlight` line. Header only.

#include <cstdint>

#include "core/NameCrc.h"
#include "core/ResourceFields.h"
#include "render/CAnimLight.h"

namespace AnimLightDefField {
constexpr uint32_t kType = ResourceField::kType;  // int, CAnimLightDef::EType
constexpr uint32_t kFunction = 0x49D17678;   // int, CAnimLightDef::EFunction
constexpr uint32_t kRadius = ResourceField::kRadius;  // float, units (shared with "DynamicLightTuning")
constexpr uint32_t kFadeStart = NameCrc("FadeStart");  // float, camera distance where the fade starts
constexpr uint32_t kCutOff = NameCrc("FadeEnd");  // float, camera distance beyond which it is off
constexpr uint32_t kMinPeriod = 0x2C394EB8;  // float, seconds a segment lasts at least
constexpr uint32_t kMaxPeriod = 0x103471E1;  // float, seconds at most
constexpr uint32_t kJitter = 0x4126C902;     // float, percent of the period (jittered function)
constexpr uint32_t kKeyCount = 0x6782BABD;   // int, 2 to 5
// Red, green and blue (0 to 255) of each key of the first and of the second colour.
constexpr uint32_t kFirstKeys[CAnimLightDef::kMaxKeys][3] = {{0xBBA9E5CF, 0xD6740124, 0xA61EF5AB},
                                                             {0x70F5366A, 0x1D28D281, 0x6D42260E},
                                                             {0xF66144C4, 0x9BBCA02F, 0xEBD654A0},
                                                             {0x3D3D9761, 0x50E0738A, 0x208A8705},
                                                             {0x2038A7D9, 0x4DE54332, 0x3D8FB7BD}};
constexpr uint32_t kSecondKeys[CAnimLightDef::kMaxKeys][3] = {{0xE02EC5CB, 0x8DF32120, 0xFD99D5AF},
                                                              {0xDD4EEC7B, 0xB0930890, 0xC0F9FC1F},
                                                              {0x9AEE96AB, 0xF7337240, 0x875986CF},
                                                              {0xA78EBF1B, 0xCA535BF0, 0xBA39AF7F},
                                                              {0x15AE630B, 0x787387E0, 0x0819736F}};
}  // namespace AnimLightDefField
