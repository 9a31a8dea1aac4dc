#pragma once
// The field ids of a "DecalType" record in the level resource stream (CRC-32 of the
// field names). Header only: the level writer in tools/ shares it.

#include <cstdint>

#include "core/NameCrc.h"
#include "core/ResourceFields.h"

namespace DecalTypeField {
constexpr uint32_t kIdentifier = ResourceField::kIdentifier;
constexpr uint32_t kAsset = NameCrc("decal");
constexpr uint32_t kWidth = ResourceField::LowerCase::kWidth;
constexpr uint32_t kHeight = ResourceField::LowerCase::kHeight;
constexpr uint32_t kMinSize = 0x970FC046;
constexpr uint32_t kMaxSize = 0x5B02BB49;
constexpr uint32_t kRotation = 0x30B1419E;
constexpr uint32_t kColumns = 0x7AB84F80;
constexpr uint32_t kRows = 0x94C51280;
}  // namespace DecalTypeField
