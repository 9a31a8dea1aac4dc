#pragma once
// Builds a level's path-finding block (records in ai/nav/AreaPathNodeRecords.h): the
// navigation areas, the vertices they share, the link edges between them and the
// binary space partition that locates the area under a point. Links are found from
// the areas' shared edges and the partition is built from the areas' edge lines,
// unless the source gives its own branches.
//
// The kestrel-pack "areanetwork" source: one directive a line, '#' starts a comment,
// numbers in decimal, names unique. Z is up.
//   area NAME [cost=C] [disabled] X,Y,Z X,Y,Z X,Y,Z ...
//                        a convex area with its corners in order (either way round);
//                        its cost multiplier (1 by default), switched off as stored
//   oneway FROM TO       the shared edge leads from FROM to TO only (TO keeps no
//                        link back)
//   unlink A B           A and B share an edge but no link
//   branch A B C D FRONT BACK
//                        a partition branch of the plane a·x + b·y + c·z + d = 0, in
//                        order (the first is the root); FRONT and BACK are
//                        branch:N (the Nth branch line, from 0), area:NAME or none.
//                        With branch lines the source's partition is written as it
//                        stands (for fixtures of damaged networks)
// Errors name the line.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "scriptobjects/ScriptObjectSteps.h"

namespace kestrel::tools {

struct AreaNetworkArea {
  std::string name;
  std::vector<std::array<float, 3>> corners;
  float costMultiplier = 1.0f;
  bool enabled = true;
};

// A partition child as the source gives it.
struct AreaNetworkChild {
  enum Kind { kNone, kBranch, kArea } kind = kNone;
  int index = 0;  // branch line or area index
};

struct AreaNetworkBranch {
  float plane[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  AreaNetworkChild front;
  AreaNetworkChild back;
};

struct AreaNetworkSource {
  std::vector<AreaNetworkArea> areas;
  std::vector<std::pair<int, int>> oneWay;  // from, to
  std::vector<std::pair<int, int>> unlinked;
  std::vector<AreaNetworkBranch> branches;  // empty: the writer builds the partition
};

bool ParseAreaNetworkSource(const std::string& text, AreaNetworkSource& source, std::string& error);
// The block's bytes; false with `error` set when an area is not usable (fewer than
// three corners, more than 255) or the network is too large for the records.
bool WriteAreaNetworkBlock(const AreaNetworkSource& source, std::vector<uint8_t>& block, std::string& error);
// The network's records appended to a block that holds other data (the level's
// property data), from the next 4-byte boundary on, their offsets counted from the
// block's start; `tables` says where they lie for that block's header.
bool AppendAreaNetworkRecords(const AreaNetworkSource& source, std::vector<uint8_t>& block,
                              kestrel::scriptobjects::AreaNetworkTables& tables, std::string& error);

// A rectangle's four corners, counter-clockwise from (x0, y0), at height z.
std::vector<std::array<float, 3>> AreaRectangle(float x0, float y0, float x1, float y1, float z);

}  // namespace kestrel::tools
