#pragma once
// Decals: textured quads laid on a surface where a bullet struck, one decal set per
// "DecalType" record of the level stream, all decals from one pool of 400. When the
// pool is used up the oldest decal of the fullest set is reused. Each frame the
// manager files one draw command into render bin 7 that draws every set through the
// immediate textured draw. Main thread only.
//
// "DecalType" fields (render/DecalTypeFields.h): identifier (name CRC), texture asset,
// width and height (scales; ≤ 0 becomes 1), minimum and maximum size (≤ 0 becomes 1),
// rotation range (degrees, held in radians from the record's end), atlas columns and
// rows (integers; ≤ 0 becomes 1).

#include <cstdint>

#include "core/CVector3.h"
#include "scene/SceneNode.h"

class CCollision;
class CDrawContext;
namespace ZQGL {
class TAR;
}

struct Decal_t {
  CVector3 corners[4];  // (+w, +h), (+w, -h), (-w, +h), (-w, -h) of the decal's plane, world space
  float umin = 0.0f, vmin = 0.0f, umax = 1.0f, vmax = 1.0f;
  Decal_t* next = nullptr;  // the next (newer) decal of the same set
};

struct DecalSet {
  uint32_t identifier = 0;
  const void* asset = nullptr;
  uint32_t assetSize = 0;
  float widthScale = 1.0f;
  float heightScale = 1.0f;
  float minSize = 1.0f;
  float maxSize = 1.0f;
  float rotationRange = 0.0f;  // radians once the record has ended
  float columns = 1.0f;
  float rows = 1.0f;
  Decal_t* first = nullptr;  // oldest
  Decal_t* last = nullptr;   // newest
  int32_t count = 0;
  ZQGL::TAR* texture = nullptr;
};

class CDecalManagerPrivate;

class CDecalManager : public SceneNode {
 public:
  static constexpr int kPoolSize = 400;
  static constexpr int kRenderBin = 7;

  // Start-up: registers the "DecalType" handler.
  static void InitClass();
  // Level load: creates the manager.
  static void Init();
  static void LevelStart() {}
  // Level restart: every decal goes; the pool starts from its first element again.
  static void Reset();
  // Level end: the manager and its sets go.
  static void Shutdown();
  static CDecalManagerPrivate* GetSingleton();
  static void ClearDecals();
  // A decal of the given type at a surface point, on its normal (negated when `flip`);
  // none when no set has the type.
  static void AddDecal(uint32_t decalType, const CVector3& point, const CVector3& normal, bool flip);
  // A bullet hole where a bullet struck level geometry: at the collision's contact, of
  // the set the struck surface's material names (type 0 when the contact has no
  // surface); nothing without a contact.
  static void AddBulletDecal(const CCollision& collision, bool flip);

  void BeginUpdate(float dt) override;
};
