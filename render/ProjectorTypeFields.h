#pragma once
// The field ids of a "ProjectorType" record in the level resource stream (CRC-32 of the
// field names), and the name of the record that character shadows project. Header
// only: the level writer in tools/ shares it.

#include <cstdint>

#include "core/NameCrc.h"
#include "core/ResourceFields.h"

namespace ProjectorTypeField {
constexpr uint32_t kIdentifier = ResourceField::kIdentifier;
constexpr uint32_t kAsset = ResourceField::kTextureAsset;
constexpr uint32_t kType = ResourceField::kType;
constexpr uint32_t kWidth = NameCrc("Width");
constexpr uint32_t kHeight = NameCrc("Height");
constexpr uint32_t kNear = NameCrc("Near");
constexpr uint32_t kFar = NameCrc("Far");
constexpr uint32_t kIntensity = 0x606CFD39;
constexpr uint32_t kFurther1 = 0x176BCDAF;
constexpr uint32_t kFurther2 = 0x8E629C15;
constexpr uint32_t kEaseIn = 0xE64BF983;
constexpr uint32_t kEaseOut = 0xF879BB85;

// The identifier of the definition character shadows take is the CRC-32 of this name.
constexpr char kCharacterShadowName[] = "npcshadow";
}  // namespace ProjectorTypeField
