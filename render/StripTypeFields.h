#pragma once
// The field ids of a "StripType" record in the level resource stream (CRC-32 of the
// field names). Header only: the level writer in tools/ shares it.

#include <cstdint>

#include "core/NameCrc.h"
#include "core/ResourceFields.h"

namespace StripTypeField {
constexpr uint32_t kIdentifier = ResourceField::kIdentifier;       // name id of the type
constexpr uint32_t kAsset = NameCrc("strip");                       // id of the texture asset
constexpr uint32_t kWidth = ResourceField::LowerCase::kWidth;       // float, world units
constexpr uint32_t kHeight = ResourceField::LowerCase::kHeight;     // float, kept, not used by strips
constexpr uint32_t kMaxStrips = 0x6EA8B1AA;                         // signed integer
constexpr uint32_t kLifetime = 0x3DE73088;                          // float, seconds
}  // namespace StripTypeField
