#pragma once
// The animated-light manager: the level's animated-light definitions by 32-bit key and
// a fixed pool of live animated lights (at most 128, sized at level load). Main
// thread only.

#include <cstdint>

#include "core/CMatrix.h"
#include "render/CAnimLight.h"

class CAnimLightManager {
 public:
  static constexpr int kMaxAnimLights = 128;

  static CAnimLightManager& GetSingleton();

  // Level load: sizes the pool (above 128 is clamped, with a message) and empties the
  // definitions.
  static void Init(int32_t poolSize);
  // Level restart: marks every live light for destruction and forgets the definitions.
  static void Reset();
  // Level end: Reset, then the destructor queue destroys the lights at once.
  static void Shutdown();

  // Adds a definition under the key; a key already present keeps its definition.
  // False when the key was present or there is no memory.
  bool AddDef(uint32_t key, const CAnimLightDef& definition);
  const CAnimLightDef* FindDef(uint32_t key) const;
  // A new light from the definition, in the scene at the world matrix; null when the
  // key has no definition or the pool is full.
  CAnimLight* CreateAnimLight(unsigned int key, const CMatrix& world);
  // Removes the light from the scene and marks it for destruction.
  void DestroyAnimLight(CAnimLight& light);
  // Destroys the light and returns its slot (run by the destructor queue).
  void _FinalDestroyAnimLight(CAnimLight& light);

  int GetLightCount() const { return m_count; }
  int GetPoolSize() const { return m_poolSize; }
  int GetDefCount() const { return m_defCount; }
  CAnimLight* GetLight(int index) const { return m_order[index]; }

 private:
  struct DefEntry {
    uint32_t key;
    CAnimLightDef* definition;
  };
  void ClearDefs();

  // The pool: slot storage, which slots are taken, and the live lights in creation
  // order.
  alignas(CAnimLight) unsigned char m_storage[kMaxAnimLights][sizeof(CAnimLight)] = {};
  bool m_used[kMaxAnimLights] = {};
  CAnimLight* m_order[kMaxAnimLights] = {};
  int m_count = 0;
  int m_poolSize = 0;
  // Definitions sorted by key (grown with the game's allocator).
  DefEntry* m_defs = nullptr;
  int m_defCount = 0;
  int m_defCapacity = 0;
};
