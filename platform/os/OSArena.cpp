#include "platform/os/OSArena.h"

#include <cstdint>

#include "platform/arena/ConsoleArena.h"
#include "platform/os/OSRestart.h"

using namespace kestrel;

namespace {
void* At(uintptr_t address) {
  MapConsoleArena();  // maps once; every program has mapped it at start already
  return reinterpret_cast<void*>(address);
}
}  // namespace

void* OSGetMEM1ArenaLo() { return At(kMem1Base); }
void* OSGetMEM1ArenaHi() { return At(kMem1Base + kMem1Size); }
// The low end of the second bank holds the persistent block (OSRestart.h); the heaps
// start after it.
void* OSGetMEM2ArenaLo() { return At(kMem2Base + kOSPersistentRegionSize); }
void* OSGetMEM2ArenaHi() { return At(kMem2Base + kMem2Size); }
