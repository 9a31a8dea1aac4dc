#include "objects/CBulletFactory.h"

#include <new>

#include "core/Print.h"
#include "core/VOP.h"
#include "gfxlib/TAR.h"
#include "objects/CProjectileBullet.h"
#include "objects/CThrownBullet.h"
#include "render/TextureAsset.h"

ProjectileBulletProperties* CBulletFactory::s_projectileDefs = nullptr;
ThrownBulletProperties* CBulletFactory::s_thrownDefs = nullptr;
int32_t CBulletFactory::s_projectileDefCount = 0;
int32_t CBulletFactory::s_thrownDefCount = 0;
int32_t CBulletFactory::s_projectileDefCapacity = 0;
int32_t CBulletFactory::s_thrownDefCapacity = 0;
bool CBulletFactory::s_initialised = false;

namespace {

// Definitions a stream may announce for one type; larger counts are taken as corrupt.
constexpr int32_t kMaxDefinitions = 0x4000;

template <class T>
bool MakeArray(T*& array, int32_t& capacity, int32_t& count, int32_t wanted, const char* typeName) {
  if (wanted <= 0) return true;
  if (wanted > kMaxDefinitions) {
    SysPrintMsg("%s: the stream announces %d records, more than %d; none are read\n", typeName, wanted,
                kMaxDefinitions);
    return false;
  }
  void* block = VOP_alloc(typeName, static_cast<int32_t>(sizeof(T)) * wanted, 0x400);
  if (block == nullptr) {
    SysPrintMsg("%s: no memory for %d records\n", typeName, wanted);
    return false;
  }
  array = static_cast<T*>(block);
  for (int32_t i = 0; i < wanted; ++i) new (&array[i]) T();
  capacity = wanted;
  count = 0;
  return true;
}

template <class T>
void FreeArray(T*& array, int32_t& capacity, int32_t& count) {
  if (array != nullptr) {
    for (int32_t i = 0; i < capacity; ++i) array[i].~T();
    VOP_free(array);
  }
  array = nullptr;
  capacity = 0;
  count = 0;
}

}  // namespace

// The pools are never destroyed: at exit the arena goes with the process, and the
// memory library is no longer there to take their slots back.
GameObjectFactory& CBulletFactory::GetProjectilePool() {
  alignas(GameObjectFactory) static unsigned char storage[sizeof(GameObjectFactory)];
  static GameObjectFactory* const pool = new (storage) GameObjectFactory;
  return *pool;
}

GameObjectFactory& CBulletFactory::GetThrownPool() {
  alignas(GameObjectFactory) static unsigned char storage[sizeof(GameObjectFactory)];
  static GameObjectFactory* const pool = new (storage) GameObjectFactory;
  return *pool;
}

void CBulletFactory::Init(const void* tracerShape, uint32_t tracerShapeSize) {
  if (tracerShape != nullptr) {
    if (ZQGL::TAR* texture = NewTextureFromAsset(tracerShape, tracerShapeSize, "level tracer")) {
      delete CProjectileBullet::GetTracerTexture();
      CProjectileBullet::SetTracerTexture(texture);
    }
  }
  GetProjectilePool().Init("ProjectileBullets", static_cast<int32_t>(sizeof(CProjectileBullet)), kProjectilePoolSize,
                        kProjectileRecycleThreshold);
  GetThrownPool().Init("ThrownBullets", static_cast<int32_t>(sizeof(CThrownBullet)), kThrownPoolSize,
                    kThrownRecycleThreshold);
  s_initialised = true;
}

void CBulletFactory::Reset() {
  GetProjectilePool().Reset();
  GetThrownPool().Reset();
}

void CBulletFactory::Shutdown() {
  GetProjectilePool().Shutdown();
  GetThrownPool().Shutdown();
  FreeDefinitions();
  s_initialised = false;
}

void CBulletFactory::FreeDefinitions() {
  FreeArray(s_thrownDefs, s_thrownDefCapacity, s_thrownDefCount);
  FreeArray(s_projectileDefs, s_projectileDefCapacity, s_projectileDefCount);
}

bool CBulletFactory::AllocateProjectileDefsArray(int32_t count) {
  // A new stream's definitions replace the previous level's.
  FreeArray(s_projectileDefs, s_projectileDefCapacity, s_projectileDefCount);
  return MakeArray(s_projectileDefs, s_projectileDefCapacity, s_projectileDefCount, count, "ProjectileBulletType");
}

ProjectileBulletProperties* CBulletFactory::AddProjectileDef() {
  if (s_projectileDefCount >= s_projectileDefCapacity) {
    SysPrintMsg("ProjectileBulletType: a record beyond the %d announced is skipped\n", s_projectileDefCapacity);
    return nullptr;
  }
  return &s_projectileDefs[s_projectileDefCount++];
}

bool CBulletFactory::AllocateThrownDefsArray(int32_t count) {
  FreeArray(s_thrownDefs, s_thrownDefCapacity, s_thrownDefCount);
  return MakeArray(s_thrownDefs, s_thrownDefCapacity, s_thrownDefCount, count, "ThrownBulletType");
}

ThrownBulletProperties* CBulletFactory::AddThrownDef() {
  if (s_thrownDefCount >= s_thrownDefCapacity) {
    SysPrintMsg("ThrownBulletType: a record beyond the %d announced is skipped\n", s_thrownDefCapacity);
    return nullptr;
  }
  return &s_thrownDefs[s_thrownDefCount++];
}

ProjectileBulletProperties* CBulletFactory::FindBullet(uint32_t id, BulletRequestType) {
  for (int32_t i = 0; i < s_projectileDefCount; ++i) {
    if (s_projectileDefs[i].id == id) return &s_projectileDefs[i];
  }
  return nullptr;
}

ThrownBulletProperties* CBulletFactory::FindThrown(uint32_t id, BulletRequestType) {
  for (int32_t i = 0; i < s_thrownDefCount; ++i) {
    if (s_thrownDefs[i].id == id) return &s_thrownDefs[i];
  }
  return nullptr;
}

CBullet* CBulletFactory::CreateBullet(uint32_t type, uint32_t weaponClass, bool projectile, const CVector3& position,
                                      const CVector3& direction, float speed, uint32_t collisionId, float shootValue,
                                      SceneNode* shooter, uint32_t) {
  if (projectile) {
    CProjectileBullet* bullet = nullptr;
    AllocGameObject(GetProjectilePool(), bullet);
    if (bullet == nullptr) return nullptr;
    ProjectileBulletProperties* definition = FindBullet(type);
    if (definition == nullptr) {
      // An unknown type gives its slot back at once.
      GetProjectilePool().FreeGameObject(bullet);
      return nullptr;
    }
    bullet->Init(static_cast<int>(type), weaponClass, definition, position, direction, speed, collisionId, shootValue,
                 shooter, false);
    return bullet;
  }
  CThrownBullet* bullet = nullptr;
  AllocGameObject(GetThrownPool(), bullet);
  if (bullet == nullptr) return nullptr;
  ThrownBulletProperties* definition = FindThrown(type);
  if (definition == nullptr) {
    GetThrownPool().FreeGameObject(bullet);
    return nullptr;
  }
  bullet->Init(static_cast<int>(type), weaponClass, definition, position, direction, speed, collisionId, shootValue,
               shooter, false);
  return bullet;
}

void CBulletFactory::DestroyBullet(CBullet* bullet) {
  if (bullet == nullptr) return;
  bullet->Shutdown();
  bullet->IGO_Destroy();
}
