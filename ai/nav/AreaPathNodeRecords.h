#pragma once
// The records of a level's area network, as the path-finding block holds them: the
// block's header, the areas (convex polygons of the walkable ground), the shared
// vertex array, the link edges between areas and the binary space partition that
// locates the area under a point. Shared by the network's reader (ai/nav/CAreaPathNode.h)
// and its writer in tools/. Header only.
//
// A block is big-endian. It is a level asset of its own rather than part of a
// little-endian property file swapped at load: like every console record it is read
// as it stands, so nothing converts it in place. Every pointer slot holds, on disc, an
// offset from the header's first byte (0: none); the import checks the block and turns
// each offset into the console address of its record in place. The words of the
// header before 0x58 belong to the level property data; a path-finding block of its
// own leaves them 0.
//
// Areas: plain (wall) corners and link corners together give the polygon's corners,
// in order, as 16-bit indexes into the vertex array; its edges run from each corner to
// the next, the last back to the first. A link edge names the neighbouring area (the
// low 14 bits of its first word) and the positions, in this area's corner list, of the
// edge's two ends.
//
// The partition: branches of planes a·x + b·y + c·z + d = 0; a point whose plane value
// is >= 0 takes the front child. A child above 0 is a branch index (branch 0 is the
// root), a child of 0 or below the leaf of area -(child + 1) (0: no area).

#include <cstddef>
#include <cstdint>

#include "core/BigEndian.h"
#include "platform/arena/ConsoleAddress.h"

namespace AI::Pathfinding {

class SearchNode;

// The mask of a link edge's neighbour index; the two bits above it are not used.
inline constexpr uint16_t kLinkNeighbourMask = 0x3FFF;
// Areas a network can name: neighbour indexes have 14 bits.
inline constexpr int32_t kMaxPathFindingAreas = kLinkNeighbourMask + 1;

struct PropVec3 {
  kestrel::be_f32 x;
  kestrel::be_f32 y;
  kestrel::be_f32 z;
};
static_assert(sizeof(PropVec3) == 12);

struct BPDLinkEdge {
  kestrel::be_u16 neighbour;  // area index in the low 14 bits
  uint8_t first;              // positions in the owning area's corner list
  uint8_t second;
};
static_assert(sizeof(BPDLinkEdge) == 4);

struct BPDPathFindingBSPBranch {
  kestrel::be_f32 a;
  kestrel::be_f32 b;
  kestrel::be_f32 c;
  kestrel::be_f32 d;
  kestrel::be_i32 front;  // taken when the plane value is >= 0
  kestrel::be_i32 back;
};
static_assert(sizeof(BPDPathFindingBSPBranch) == 24);
static_assert(offsetof(BPDPathFindingBSPBranch, front) == 16 && offsetof(BPDPathFindingBSPBranch, back) == 20);

// Only the first partition record of a block is consulted.
struct BPDPathFindingBSP {
  kestrel::ConsolePtr<BPDPathFindingBSPBranch> branches;
  uint8_t unused[8];
};
static_assert(sizeof(BPDPathFindingBSP) == 12);

struct BPDPathFindingArea {
  // Run time: the area's node in the current search, or none. A block stores 0.
  kestrel::ConsolePtr<SearchNode> searchNode;
  uint8_t numPlainEdges;
  uint8_t numLinkEdges;
  uint8_t enabled;  // run time: non-zero while the area may be walked
  uint8_t spare;
  kestrel::ConsolePtr<kestrel::be_u16> vertexIndices;  // numPlainEdges + numLinkEdges entries
  kestrel::ConsolePtr<BPDLinkEdge> linkEdges;          // numLinkEdges entries
  kestrel::be_f32 costMultiplier;                       // path cost per unit crossed
};
static_assert(sizeof(BPDPathFindingArea) == 20);
static_assert(offsetof(BPDPathFindingArea, numPlainEdges) == 4 && offsetof(BPDPathFindingArea, enabled) == 6 &&
              offsetof(BPDPathFindingArea, vertexIndices) == 8 && offsetof(BPDPathFindingArea, linkEdges) == 12 &&
              offsetof(BPDPathFindingArea, costMultiplier) == 16);

struct BPDHeader {
  uint8_t propertyWords[0x58];
  kestrel::ConsolePtr<BPDPathFindingArea> areas;
  kestrel::be_i32 numAreas;
  kestrel::ConsolePtr<PropVec3> vertices;
  kestrel::be_i32 numVertices;
  kestrel::ConsolePtr<BPDPathFindingBSP> bsps;
  kestrel::be_i32 numBSPs;
};
static_assert(sizeof(BPDHeader) == 0x70);
static_assert(offsetof(BPDHeader, areas) == 0x58 && offsetof(BPDHeader, numAreas) == 0x5C &&
              offsetof(BPDHeader, vertices) == 0x60 && offsetof(BPDHeader, numVertices) == 0x64 &&
              offsetof(BPDHeader, bsps) == 0x68 && offsetof(BPDHeader, numBSPs) == 0x6C);

}  // namespace AI::Pathfinding
