#pragma once
// The one block of textures shared by every level: shape files gathered in one
// little-endian block (a word not read, the entry count, then each entry's offset
// from the block's start to a shape file). Registering it publishes every image of
// its shape files by name, so that model files bind to them; unregistering withdraws
// them. The block is outside input: it is checked whole before anything of it is
// published. Main thread only.

#include <cstdint>

class SharedTextures {
 public:
  static constexpr uint32_t kHeaderBytes = 8;

  // Never null.
  static SharedTextures* GetSingleton();

  // Publishes the block's shape files in entry order and keeps the block. A block
  // already registered is withdrawn first. A bad block (its count, an offset or a
  // shape file outside its `size` bytes) is refused whole with a message naming it,
  // and nothing of it is published. True when the block is registered.
  bool RegisterTextures(void* block, uint32_t size, const char* name = "shared-texture block");
  // Withdraws the registered block's shape files in entry order and forgets it;
  // nothing without one.
  void UnregisterTextures();
  const void* GetBlock() const { return m_block; }
  uint32_t GetNumEntries() const;

 private:
  uint8_t* m_block = nullptr;
};
