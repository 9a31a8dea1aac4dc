#pragma once
// Test data copied into console memory (the graphics library's allocator), freed
// when the holder goes: files the loaders link in place.

#include <cstdint>
#include <cstring>
#include <vector>

#include "gfxlib/ZQGLMemory.h"

namespace gfxtest {

class ConsoleBytes {
 public:
  ConsoleBytes() = default;
  ConsoleBytes(const ConsoleBytes&) = delete;
  ConsoleBytes& operator=(const ConsoleBytes&) = delete;
  ~ConsoleBytes() { Clear(); }

  // A copy of `bytes` in console memory, kept until Clear.
  uint8_t* Place(const std::vector<uint8_t>& bytes) {
    auto* block = static_cast<uint8_t*>(ZQGLInternal::ZQGLMalloc(bytes.size(), "test data"));
    if (block != nullptr) std::memcpy(block, bytes.data(), bytes.size());
    Keep(block);
    return block;
  }
  // Takes a block of the library's allocator to free with the others.
  void Keep(uint8_t* block) {
    if (block != nullptr) mBlocks.push_back(block);
  }
  void Clear() {
    for (uint8_t* block : mBlocks) ZQGLInternal::ZQGLFree(block, 0);
    mBlocks.clear();
  }

 private:
  std::vector<uint8_t*> mBlocks;
};

}  // namespace gfxtest
