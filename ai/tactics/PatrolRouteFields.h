#pragma once
// The record type and field ids of a "PatrolRoute" record of the level resource
// stream: a route of way points soldiers placed by the level walk, named by the
// record's resource id. Shared by the reader (ai/tactics/PatrolRoutes.h) and the level writer
// in tools/. Ids are the CRC-32 of the names. Header only.

#include <cstdint>

#include "core/NameCrc.h"

namespace PatrolRouteField {
constexpr uint32_t kType = NameCrc("PatrolRoute");
constexpr uint32_t kPoints = NameCrc("Points");  // 3 floats a way point (x, y, z), world units
// The way points a route keeps.
constexpr int kMaxPoints = 16;
}  // namespace PatrolRouteField
