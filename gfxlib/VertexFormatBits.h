#pragma once
// The bits of the current vertex format word (GeoPrimStateExtension::SetCurrentVertex):
// which attributes a vertex carries. Bits 0-8 are the matrix-index attributes.

#include <cstdint>

namespace ZQGL::VertexFormatBits {

constexpr uint32_t kPosition = 1u << 9;
constexpr uint32_t kNormal = 1u << 10;
constexpr uint32_t kNormalBinormalTangent = 1u << 11;
constexpr uint32_t kColour0 = 1u << 12;
constexpr uint32_t kColour1 = 1u << 13;
// Texture coordinate set n (0-7) is this bit shifted left by n.
constexpr uint32_t kFirstCoordinate = 1u << 14;

constexpr uint32_t Coordinate(int set) { return kFirstCoordinate << set; }

}  // namespace ZQGL::VertexFormatBits
