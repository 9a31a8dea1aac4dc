#pragma once
// Starts the vector-UI movie player on the host heap and plays one movie, assembled
// from source by the movie writer, on level 0; the movie benchmarks share it.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/writers/VyxWriter.h"
#include "vui/Vyx.h"

namespace kestrel::bench {

struct VyxBenchBlocks {
  std::vector<uint8_t> data;
  std::vector<uint8_t> constants;
};

inline VyxBenchBlocks& VyxBenchLoaded() {
  static VyxBenchBlocks blocks;
  return blocks;
}

inline void VyxBenchQuiet(const char*, ...) {}

// False when the movie does not assemble or does not play. `slots`, when given, fills
// the host's drawing slots before the player starts.
inline bool StartVyxBenchMovie(const char* source, void (*slots)() = nullptr) {
  VyxBenchBlocks& blocks = VyxBenchLoaded();
  std::string error;
  if (!kestrel::tools::AssembleVyx(source, blocks.data, blocks.constants, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
  }
  gVyxFuncs = VyxUserFunctions{};
  // The player zero-fills what it is given.
  gVyxFuncs.memAlloc = [](size_t size) { return std::malloc(size); };
  gVyxFuncs.memFree = [](void* block) { std::free(block); };
  gVyxFuncs.debugPrint = VyxBenchQuiet;
  if (slots != nullptr) slots();
  gVyxFuncs.loadAnimation = [](const char*, VyxFile* file) {
    VyxBenchBlocks& b = VyxBenchLoaded();
    VyxCompleteAnimationAsyncLoad(file, b.data.data(), static_cast<uint32_t>(b.data.size()), b.constants.data(),
                                  static_cast<uint32_t>(b.constants.size()), &b);
  };
  if (!VyxInitialize(nullptr)) return false;
  VyxLoadAnimation("bench", "_level0");
  VyxUpdate(0);
  return VyxDebugIsPlaying(0) == 1;
}

}  // namespace kestrel::bench
