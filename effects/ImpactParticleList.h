#pragma once
// The particles of the level's impact effects. A surface material names up to five
// impact effects (sequences); the sequences' create-particle actions note, as the level
// loads, the particle definitions they start. An effect's size class is that of the
// particles noted under its id (its definition's size class), 0 when none: bullets that
// ask for a least size pick among the material's effects by it. Main thread only.

#include <cstdint>

class ImpactParticleList {
 public:
  // The most particle ids a level notes; more are refused with a message.
  static constexpr int kMaxLevelParticles = 256;

  // Never null.
  static ImpactParticleList* Instance();
  // Notes a particle definition a sequence of the level starts (once per id).
  void AddLevelParticle(uint32_t id);
  // The size class (0 to 3) of the noted particles of the id; 0 when none is noted or
  // the level has no such procedural definition.
  unsigned SizeOf(uint32_t id) const;
  int GetCount() const { return m_count; }
  // Forgets the level's particles (level end).
  void PurgeSizeList();

 private:
  uint32_t m_ids[kMaxLevelParticles] = {};
  int m_count = 0;
};
