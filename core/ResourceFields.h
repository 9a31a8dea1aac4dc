#pragma once
// Field ids that several record families of the level resource stream share (CRC-32 of
// the field names). Header only: the readers and the writers in tools/ read them here.

#include <cstdint>

#include "core/NameCrc.h"

namespace ResourceField {
// A type's own name id: decal, strip and projector types.
constexpr uint32_t kIdentifier = NameCrc("ObjectType");
// A type's static mesh: static-object, mesh-actor and thrown-bullet types.
constexpr uint32_t kMesh = NameCrc("Mesh");
// A thrown body's friction and restitution: static-object (its thrown pieces) and
// thrown-bullet types.
constexpr uint32_t kFriction = NameCrc("Friction");
constexpr uint32_t kRestitution = 0x879FB252;
}  // namespace ResourceField
