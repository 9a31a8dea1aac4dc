// Arbitrary movies loaded, linked, played and drawn by the vector-UI movie player,
// display side and all: a 4-byte big-endian length of the data block, the data
// block, then the constant block. The level movie is served under every name the
// player asks for, so its imports link against itself. The player is started, the
// movie loaded and linked, stepped through its first frames with the pad and the
// pointer driving its buttons, drawn every frame through recording slots, and shut
// down. Each block is copied into memory of exactly its size, so any access past one
// is reported, and every value and block must be given back by the end.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/arena/ByteSwap.h"
#include "vui/Vyx.h"

namespace {

struct MovieFuzzBlocks {
  std::vector<uint8_t> data;
  std::vector<uint8_t> constants;
  std::vector<uint8_t*> copies;  // every exactly sized copy handed to the player
};

MovieFuzzBlocks* s_movie = nullptr;
uintptr_t s_handles = 0;

void MovieFuzzPrint(const char*, ...) {}

uint8_t* MovieFuzzCopy(const std::vector<uint8_t>& block) {
  uint8_t* copy = static_cast<uint8_t*>(std::malloc(block.empty() ? 1 : block.size()));
  if (!block.empty()) std::memcpy(copy, block.data(), block.size());
  s_movie->copies.push_back(copy);
  return copy;
}

void MovieFuzzStart() {
  gVyxFuncs = VyxUserFunctions{};
  gVyxFuncs.memAlloc = [](size_t size) { return std::calloc(1, size); };
  gVyxFuncs.memFree = [](void* block) { std::free(block); };
  gVyxFuncs.debugPrint = MovieFuzzPrint;
  gVyxFuncs.fsCommand = [](const char*, const char*) {};
  gVyxFuncs.loadAnimation = [](const char*, VyxFile* file) {
    MovieFuzzBlocks& b = *s_movie;
    uint8_t* data = MovieFuzzCopy(b.data);
    uint8_t* constants = MovieFuzzCopy(b.constants);
    VyxCompleteAnimationAsyncLoad(file, data, static_cast<uint32_t>(b.data.size()), constants,
                                  static_cast<uint32_t>(b.constants.size()), &b);
  };
  // Handles are small numbers; drawing only checks they come back as given.
  gVyxFuncs.loadRenderingUnit = [](void*, int32_t) { return reinterpret_cast<void*>(++s_handles); };
  gVyxFuncs.loadTexture = [](void*, int32_t) { return reinterpret_cast<void*>(++s_handles); };
  gVyxFuncs.loadSound = [](void*, int32_t, const char*) { return reinterpret_cast<void*>(++s_handles); };
  gVyxFuncs.drawRenderingUnit = [](void* unit, int32_t) {
    if (reinterpret_cast<uintptr_t>(unit) > s_handles) std::abort();
  };
  gVyxFuncs.setVertexMatrix = [](const float*) {};
  gVyxFuncs.setColourTransform = [](const float*) {};
  gVyxFuncs.allocateString = [](VyxAllocateStringParameters* p) -> void* {
    if (p->text == nullptr || p->font == nullptr || std::strlen(p->text) > (1u << 20)) std::abort();
    return std::malloc(8);
  };
  gVyxFuncs.deallocateString = [](void* handle, int32_t) { std::free(handle); };
  gVyxFuncs.drawString = [](void*, int32_t) {};
  gVyxFuncs.startSound = [](void*, const char*) {};
  VyxInitialize(nullptr);
  VyxSetStepBudget(4000);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size < 4 || size > (1u << 20)) return 0;
  MovieFuzzBlocks blocks;
  size_t dataSize = kestrel::LoadBE32(input);
  if (dataSize > size - 4) dataSize = size - 4;
  blocks.data.assign(input + 4, input + 4 + dataSize);
  blocks.constants.assign(input + 4 + dataSize, input + size);
  s_movie = &blocks;
  s_handles = 0;
  MovieFuzzStart();
  VyxLoadAnimation("fuzz", "_level0");
  VyxUpdate(0);
  const int32_t inputs[][3] = {{-1, 300, 290}, {15, 0, 0}, {15, 1, 0}, {0, 0, 0}, {0, 1, 0},
                               {-1, 201, 161}, {0, 0, 1}, {0, 1, 1},  {2, 0, 0},  {14, 0, 0}};
  for (const auto& in : inputs) {
    if (in[0] < 0) VyxSetWandPosition(in[1], in[2], 1);
    else VyxAddToInputQueue(in[0], in[1], in[2]);
    VyxUpdate(40);
    VyxRender();
  }
  VyxSetValidFocusButton();
  VyxPartialGarbageCollection();
  VyxUpdate(40);
  VyxRender();
  VyxShutdown(0);
  for (uint8_t* copy : blocks.copies) std::free(copy);
  s_movie = nullptr;
  return 0;
}
