#pragma once
// The steps of the rooms above the script-object framework that the framework runs at
// fixed places. The room installs its step when its classes are registered: the path
// finder's import of the level's area network (ai/GlobalAI.h). An empty step is
// skipped: the level then runs without what that room would have taken.

#include <cstdint>

namespace kestrel::scriptobjects {

// Where an area network lies in a block whose header is not the path-finding block's
// own (the level's property data): offsets from the block's start and counts, as that
// header gives them, and the first offset its records may take (what lies before it
// belongs to the rest of the block, which the network must not overlap).
struct AreaNetworkTables {
  uint32_t areas = 0;
  int32_t numAreas = 0;
  uint32_t vertices = 0;
  int32_t numVertices = 0;
  uint32_t bsps = 0;
  int32_t numBSPs = 0;
  uint32_t firstRecord = 0;
};

struct Steps {
  // The level brought an area network in a block of `size` bytes (named by `what` in
  // messages): the path finder imports it and uses the block in place. `tables` is
  // null for a path-finding block of its own, whose header gives the tables in console
  // order; otherwise it says where the network lies. Run by the scripting system's
  // start-up on the level load's worker, at a level's first load only.
  void (*importAreaNetwork)(void* block, uint32_t size, const AreaNetworkTables* tables, const char* what) = nullptr;
};

extern constinit Steps g_steps;

}  // namespace kestrel::scriptobjects
