/*
 * Makes and returns bullets from two pools, one for projectile and one for thrown bullets, and
 * holds the definitions that describe their types. Definitions are added by id while a level loads
 * and Init sizes the pools; CreateBullet then takes a slot, looks up the definition and starts the
 * bullet with both. DestroyBullet ends one bullet, Reset empties the pools, and Shutdown drops the
 * definitions as well.
 */
#include "objects/CBulletFactory.h"

#include <new>

#include "gfxlib/TAR.h"
#include "objects/CProjectileBullet.h"
#include "objects/CThrownBullet.h"
#include "render/TextureAsset.h"

bool CBulletFactory::s_initialised = false;

namespace {

// A record array that is never destroyed, as the pools below: FreeDefinitions empties it.
template <class T>
RecordArray<T>& LastingArray(const char* typeName) {
  // The static is one per T, not per typeName: a second call with the same T answers the first
  // array and ignores the new name. Placement new into raw bytes registers no destructor.
  alignas(RecordArray<T>) static unsigned char storage[sizeof(RecordArray<T>)];
  static RecordArray<T>* const array = new (storage) RecordArray<T>(typeName);
  return *array;
}

}  // namespace

RecordArray<ProjectileBulletProperties>& CBulletFactory::ProjectileDefs() {
  return LastingArray<ProjectileBulletProperties>("ProjectileBulletType");
}

RecordArray<ThrownBulletProperties>& CBulletFactory::ThrownDefs() {
  return LastingArray<ThrownBulletProperties>("ThrownBulletType");
}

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
    // The old texture is deleted only once the new one exists, so a tracer shape that fails to
    // load leaves the current texture in place.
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

// The definitions stay, so bullets can be created after a restart without reading them again.
void CBulletFactory::Reset() {
  GetProjectilePool().Reset();
  GetThrownPool().Reset();
}

void CBulletFactory::Shutdown() {
  // Pools go before definitions, because bullets were started with pointers into the definition
  // arrays.
  GetProjectilePool().Shutdown();
  GetThrownPool().Shutdown();
  FreeDefinitions();
  s_initialised = false;
}

void CBulletFactory::FreeDefinitions() {
  ThrownDefs().Free();
  ProjectileDefs().Free();
}

void CBulletFactory::AnnounceProjectileDefs(int32_t count) { ProjectileDefs().Announce(count); }

ProjectileBulletProperties* CBulletFactory::AddProjectileDef(uint32_t id) {
  ProjectileBulletProperties* definition = ProjectileDefs().Add(id);
  // FindBullet compares the id stored in the record, so it is written here before the caller fills
  // in the rest.
  if (definition != nullptr) definition->id = id;
  return definition;
}

void CBulletFactory::AnnounceThrownDefs(int32_t count) { ThrownDefs().Announce(count); }

ThrownBulletProperties* CBulletFactory::AddThrownDef(uint32_t id) {
  ThrownBulletProperties* definition = ThrownDefs().Add(id);
  if (definition != nullptr) definition->id = id;
  return definition;
}

ProjectileBulletProperties* CBulletFactory::FindBullet(uint32_t id, BulletRequestType) {
  // A linear search in which the first match wins, so a later duplicate id is never found. The
  // request type is ignored.
  for (int32_t i = 0; i < GetNumProjectileDefs(); ++i) {
    if (GetProjectileDef(i)->id == id) return GetProjectileDef(i);
  }
  return nullptr;
}

ThrownBulletProperties* CBulletFactory::FindThrown(uint32_t id, BulletRequestType) {
  for (int32_t i = 0; i < GetNumThrownDefs(); ++i) {
    if (GetThrownDef(i)->id == id) return GetThrownDef(i);
  }
  return nullptr;
}

CBullet* CBulletFactory::CreateBullet(uint32_t type, uint32_t weaponClass, bool projectile, const CVector3& position,
                                      const CVector3& direction, float speed, uint32_t collisionId, float shootValue,
                                      SceneNode* shooter, uint32_t) {
  // The flag picks both the pool and the definition array, so the same type number can mean a
  // different bullet in each.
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
    // The slot is freed directly rather than through DestroyBullet, since Init has not run and
    // there is nothing to shut down.
    GetThrownPool().FreeGameObject(bullet);
    return nullptr;
  }
  bullet->Init(static_cast<int>(type), weaponClass, definition, position, direction, speed, collisionId, shootValue,
               shooter, false);
  return bullet;
}

void CBulletFactory::DestroyBullet(CBullet* bullet) {
  if (bullet == nullptr) return;
  // Shutdown must come first: IGO_Destroy gives the slot back, and the pointer is dead to the
  // caller afterwards.
  bullet->Shutdown();
  bullet->IGO_Destroy();
}
