// Arbitrary bytes as the multiplayer menus' data file, read as the multiplayer handler's
// start reads it. Whatever the file holds, the reader refuses what does not fit with a
// message and never writes past a table; every table it leaves holds its count of
// records with each text ended within its field, and the tug-of-war list built from it
// fits its reply.

#include <cstddef>
#include <cstdint>

#include "core/VOP.h"
#include "ui/MultiPlayerUIReadChecks.h"
#include "ui/frontend/CVyxManager.h"

namespace {

bool StartMultiPlayerUIFuzz() {
  VOP_startmemory();
  // The list's reply lives in the movie heap, as in the game.
  return CVyxManager::SetupSpecificVyxHeap(nullptr, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = StartMultiPlayerUIFuzz();
  if (!started || size > (1u << 16)) return 0;
  if (!mpui::ReadDataFileBytes(reinterpret_cast<const char*>(data), size)) __builtin_trap();
  return 0;
}
