#pragma once
// Memory for the emitter copies of scheduled sounds: a fixed number of 32-byte
// aligned slots carved from one block, handed out and taken back without further
// allocation. A generation number, raised at every build and shutdown, makes a slot
// returned after a rebuild harmless. Main thread.

#include <cstdint>
#include <vector>

namespace Vantor {

struct EmitterNode {
  char* address = nullptr;
  bool inUse = false;
};

class EmitterPool {
 public:
  explicit EmitterPool(int slotCount) : m_slotCount(slotCount) {}
  ~EmitterPool() { ShutDownPool(); }
  EmitterPool(const EmitterPool&) = delete;
  EmitterPool& operator=(const EmitterPool&) = delete;

  // Builds the slots for emitters of `emitterSize` bytes; without memory none.
  void InitializePool(int emitterSize);
  // A free slot and the current generation; null when all are in use or unbuilt.
  char* GetEmitterMem(unsigned int& generation);
  // Destroys the emitter in the slot and frees it, when the generation is current.
  void FreeEmitterMem(char* address, unsigned int generation);
  // Destroys every emitter in use and frees the block.
  void ShutDownPool();

  bool IsBuilt() const { return m_memory != nullptr; }
  int GetSlotCount() const { return m_slotCount; }
  unsigned int GetGeneration() const { return m_generation; }

 private:
  std::vector<EmitterNode> m_slots;
  int m_slotCount;
  char* m_memory = nullptr;
  unsigned int m_generation = 0;
};

}  // namespace Vantor
