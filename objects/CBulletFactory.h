#pragma once
// The one place bullets are made and returned: the pools of projectile and thrown
// bullets, and the arrays of their definitions read from the level stream. Pools are
// sized by Init in the level's "Weapons" load phase, emptied by Reset at a restart
// and freed by Shutdown at level end, with the definitions. Main thread only.

#include <cstdint>

#include "core/CVector3.h"
#include "objects/BulletProperties.h"
#include "objects/RecordArray.h"
#include "scene/GameObjectFactory.h"

class CBullet;
class SceneNode;

class CBulletFactory {
 public:
  enum BulletRequestType : int32_t { kAnyRequest = 0 };

  static constexpr int32_t kProjectilePoolSize = 128;
  static constexpr float kProjectileRecycleThreshold = 0.84375f;
  static constexpr int32_t kThrownPoolSize = 64;
  static constexpr float kThrownRecycleThreshold = 0.96875f;

  // The level's tracer shape (asset and size), when the level names one, becomes the
  // tracer texture of bullets whose type has none.
  static void Init(const void* tracerShape = nullptr, uint32_t tracerShapeSize = 0);
  static void Reset();
  static void Shutdown();
  static bool IsInitialised() { return s_initialised; }

  // A bullet of the type from the pool of its kind (projectile true: a projectile
  // bullet), started at the position along the direction; null when the pool is
  // full or the type has no definition (its slot is given back at once).
  static CBullet* CreateBullet(uint32_t type, uint32_t weaponClass, bool projectile, const CVector3& position,
                               const CVector3& direction, float speed, uint32_t collisionId, float shootValue,
                               SceneNode* shooter, uint32_t lastValue);
  // Shuts the bullet down and returns it to its pool; null is ignored.
  static void DestroyBullet(CBullet* bullet);

  // The first filled definition with the id, or null.
  static ProjectileBulletProperties* FindBullet(uint32_t id, BulletRequestType = kAnyRequest);
  static ThrownBulletProperties* FindThrown(uint32_t id, BulletRequestType = kAnyRequest);

  // The definition arrays the two record handlers fill (RecordArray: the type entries
  // of one stream add their counts, a new stream's definitions replace the previous
  // level's). Add hands out the next definition with its id, or null once every
  // announced one is out.
  static void AnnounceProjectileDefs(int32_t count);
  static ProjectileBulletProperties* AddProjectileDef(uint32_t id);
  static void AnnounceThrownDefs(int32_t count);
  static ThrownBulletProperties* AddThrownDef(uint32_t id);
  static void FreeDefinitions();

  // A definition by index; null outside 0 .. count - 1.
  static ProjectileBulletProperties* GetProjectileDef(int index) { return ProjectileDefs().Get(index); }
  static ThrownBulletProperties* GetThrownDef(int index) { return ThrownDefs().Get(index); }
  static int32_t GetNumProjectileDefs() { return ProjectileDefs().GetCount(); }
  static int32_t GetNumThrownDefs() { return ThrownDefs().GetCount(); }
  // The pools, made on first use.
  static GameObjectFactory& GetProjectilePool();
  static GameObjectFactory& GetThrownPool();

 private:
  static RecordArray<ProjectileBulletProperties>& ProjectileDefs();
  static RecordArray<ThrownBulletProperties>& ThrownDefs();
  static bool s_initialised;
};
