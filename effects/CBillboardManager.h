#pragma once
// Billboards: single textured quads placed in the level (a distant light, a glow, a
// painted sign). Each is a frozen procedural particle system that shows one particle
// at the same moment of its life every frame. Definitions come from the level's
// "BillboardType" records; billboards are made for placed "BillboardObject" objects
// and by smart objects, at most 128 while a level runs. Main thread only.

#include <cstdint>

#include "core/CMatrix.h"
#include "effects/IParticleSystem.h"
#include "scene/ISubject.h"

class CBillboardTypeHandler;
class TriggerObject;

class CBillboard {
 public:
  // The billboard's particle system; null once the system is gone.
  IParticleSystem* GetSceneNode() const { return m_system.Get(); }

 private:
  friend class CBillboardManager;
  WeakPtr<IParticleSystem, 8> m_system;
  bool m_used = false;
};

class CBillboardManager {
 public:
  static constexpr int kLevelPoolSize = 128;

  // Boot: the "BillboardType" handler.
  static void InitClass();
  // Level load: room for 128 billboards.
  static void Init();
  // Level restart: every billboard goes (placed ones are made again by the triggers).
  static void Reset();
  // Level end: the billboards, the pool and every definition go.
  static void Shutdown();
  static CBillboardManager* GetSingleton();
  static CBillboardTypeHandler* GetHandler();

  // A billboard of the definition id at the matrix; null (and nothing left behind) for
  // an id without definition, a full pool or a refused particle system.
  CBillboard* CreateBillboard(uint32_t id, const CMatrix& matrix);
  void DestroyBillboard(CBillboard* billboard);
  int GetCount() const { return m_count; }
  int GetPoolSize() const { return m_poolSize; }

 private:
  void DestroyAll();
  void Release(CBillboard& billboard);
  int NextSeed();

  // The billboards' own random sequence, started again at every level load and
  // restart: each billboard's particle takes its seed from here rather than from the
  // game's generator, so placing billboards leaves everyone else's random numbers as
  // they were, and a restart shows them as before.
  static constexpr uint32_t kFirstSeedState = 0x6A09E667;
  uint32_t m_seedState = kFirstSeedState;

  CBillboard m_billboards[kLevelPoolSize];
  int m_poolSize = 0;
  int m_count = 0;
};

// The property-creation callback of placed "BillboardObject" objects.
void _HandleBillboardObjectProperty(TriggerObject* trigger);
