/*
 * Carves one heap block into aligned slots and tracks which are in use. Callers get raw memory
 * plus a generation number and give both back; the pool then runs the emitter's destructor itself.
 */
#include "audio/EmitterPool.h"

#include <cstddef>
#include <new>

#include "audio/SoundEmitter.h"

namespace Vantor {

namespace {

constexpr uintptr_t kEmitterAlignment = 32;

void DestroyPooledEmitter(char* address) { reinterpret_cast<SoundEmitter*>(address)->~SoundEmitter(); }

}  // namespace

void EmitterPool::InitializePool(int emitterSize) {
  if (m_memory != nullptr || emitterSize <= 0 || m_slotCount <= 0) return;
  // The extra 32 bytes per slot cover the at most 31 lost to alignment.
  const size_t stride = static_cast<size_t>(emitterSize) + kEmitterAlignment;
  m_memory = new (std::nothrow) char[stride * static_cast<size_t>(m_slotCount)];
  if (m_memory == nullptr) return;
  ++m_generation;
  m_slots.clear();
  m_slots.reserve(static_cast<size_t>(m_slotCount));
  for (int i = 0; i < m_slotCount; ++i) {
    const uintptr_t start = reinterpret_cast<uintptr_t>(m_memory) + static_cast<uintptr_t>(i) * stride;
    // Rounds up to a multiple of 32: 0x1008 + 31 = 0x1027, masked to 0x1020.
    const uintptr_t aligned = (start + kEmitterAlignment - 1) & ~(kEmitterAlignment - 1);
    m_slots.push_back({m_memory + (aligned - reinterpret_cast<uintptr_t>(m_memory)), false});
  }
}

// The slot counts as in use at once, so the caller must construct an emitter there before it is
// freed or the pool shuts down.
char* EmitterPool::GetEmitterMem(unsigned int& generation) {
  generation = m_generation;
  if (m_memory == nullptr) return nullptr;
  for (EmitterNode& node : m_slots) {
    if (!node.inUse) {
      node.inUse = true;
      return node.address;
    }
  }
  return nullptr;
}

void EmitterPool::FreeEmitterMem(char* address, unsigned int generation) {
  if (m_memory == nullptr || generation != m_generation || address == nullptr) return;
  for (EmitterNode& node : m_slots) {
    if (node.address == address) {
      if (node.inUse) DestroyPooledEmitter(address);
      node.inUse = false;
      return;
    }
  }
}

void EmitterPool::ShutDownPool() {
  if (m_memory == nullptr) return;
  for (EmitterNode& node : m_slots) {
    if (node.inUse) DestroyPooledEmitter(node.address);
  }
  m_slots.clear();
  m_slots.shrink_to_fit();
  delete[] m_memory;
  m_memory = nullptr;
  ++m_generation;
}

}  // namespace Vantor
