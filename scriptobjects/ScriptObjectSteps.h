#pragma once
// The steps of the rooms above the script-object framework that the framework runs at
// fixed places. The room installs its step when its classes are registered: the path
// finder's import of the level's area network (ai/GlobalAI.h). An empty step is
// skipped: the level then runs without what that room would have taken.

#include <cstdint>

namespace kestrel::scriptobjects {

struct Steps {
  // The level's property data brought its path-finding block (`size` bytes, named by
  // `what` in messages): the path finder imports the level's area network from it and
  // uses the block in place. Run by the scripting system's start-up on the level load's
  // worker, at a level's first load only.
  void (*importAreaNetwork)(void* block, uint32_t size, const char* what) = nullptr;
};

extern constinit Steps g_steps;

}  // namespace kestrel::scriptobjects
