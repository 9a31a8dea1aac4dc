#include "platform/os/OSArena.h"

#include <cstdint>

#include "platform/arena/ConsoleArena.h"

using namespace kestrel;

namespace {
void* At(uintptr_t address) {
  MapConsoleArena();  // maps once; every program has mapped it at start already
  return reinterpret_cast<void*>(address);
}
}  // namespace

void* OSGetMEM1ArenaLo() { return At(kMem1Base); }
void* OSGetMEM1ArenaHi() { return At(kMem1Base + kMem1Size); }
void* OSGetMEM2ArenaLo() { return At(kMem2Base); }
void* OSGetMEM2ArenaHi() { return At(kMem2Base + kMem2Size); }
