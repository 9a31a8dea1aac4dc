#pragma once
// The field ids of a spherical card occluder record in the level resource stream
// (CRC-32 of the field names). Header only: the record writer in tools/ shares it.

#include <cstdint>

#include "core/NameCrc.h"
#include "core/ResourceFields.h"

// Field ids of the record (CRC-32 of the field names).
namespace SphericalCardOccluderField {
constexpr uint32_t kCentre = ResourceField::kPosition;
constexpr uint32_t kRadius = ResourceField::kRadius;
constexpr uint32_t kNearOffset = 3905392296u;
constexpr uint32_t kFarOffset = 0x7822CA83;
constexpr uint32_t kTriggerCentre = 0x47975E79;
constexpr uint32_t kTriggerInnerRadius = NameCrc("TriggerInnerRadius");
constexpr uint32_t kTriggerOuterRadius = NameCrc("TriggerOuterRadius");
constexpr uint32_t kFixedEyePosition = 0x06F510F0;
constexpr uint32_t kFarPlane = 0xCC02ADB0;
constexpr uint32_t kUseFixedEye = 0xF728C607;
constexpr uint32_t kNearPlaneOnly = 0x50D2B9F0;
}  // namespace SphericalCardOccluderField
