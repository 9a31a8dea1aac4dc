#pragma once
// Field ids of the level stream's "BillboardType" records; those a procedural particle
// record or other records share are read from their homes.

#include <cstdint>

#include "core/NameCrc.h"
#include "core/ResourceFields.h"
#include "effects/ParticleTypeFields.h"

namespace BillboardTypeField {
inline constexpr uint32_t kTexture = ResourceField::kTextureAsset;          // CRC and asset
inline constexpr uint32_t kRenderType = ProcParticleTypeField::kRenderType;  // integer
inline constexpr uint32_t kAlpha = NameCrc("Alpha");                       // integer: all three alphas
static_assert(kAlpha == 0x1121166E);
// Integers: one channel of all four colour ranges.
inline constexpr uint32_t kRed = ResourceField::kRed;
inline constexpr uint32_t kGreen = ResourceField::kGreen;
inline constexpr uint32_t kBlue = ResourceField::kBlue;
inline constexpr uint32_t kDisableFog = ProcParticleTypeField::kDisableFog;  // integer: fog off when > 0
inline constexpr uint32_t kWidth = 0xF9AA5E37;                              // real
inline constexpr uint32_t kHeight = 0xE654CD42;                             // real
inline constexpr uint32_t kUVType = 0xF123A607;                             // integer
inline constexpr uint32_t kHorizCount = 0x1AE409C5;                         // integer
inline constexpr uint32_t kVertCount = 0xFAF6BD9D;                          // integer
inline constexpr uint32_t kUVAnimRate = 0xA211CE17;                         // real
inline constexpr uint32_t kAxisType = ProcParticleTypeField::kAxisType;     // integer
inline constexpr uint32_t kAxisPreset = 0xA25D7871;                         // integer
// The distance fade, real: near zero, near full, far zero, far full.
inline constexpr const uint32_t (&kClipFade)[4] = ProcParticleTypeField::kClipFade;
}  // namespace BillboardTypeField
