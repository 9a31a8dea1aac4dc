/*
 * Holds every in-world weapon in one fixed-size pool and finds weapon properties by id.
 * ConstructPool has to run before the pool is used; Init then sizes it for a level, Reset reuses
 * it and Shutdown releases it. GetPool runs the object classes' start-up before it hands out the
 * pool.
 */
#include "objects/CWeaponFactory.h"

#include <new>

#include "core/ProgramObject.h"
#include "objects/CWeapon.h"
#include "objects/ObjectClassRegistrations.h"
#include "objects/PlayerWeaponDefinition.h"

namespace {
constinit ProgramObject<GameObjectFactory> s_pool;
}  // namespace

GameObjectFactory& CWeaponFactory::GetPool() {
  ObjectClassRegistrations::StartUp();
  return *s_pool.Get();
}

void CWeaponFactory::ConstructPool() { s_pool.Construct(); }
void CWeaponFactory::DestroyPool() { s_pool.Destroy(); }
CWeaponFactory* CWeaponFactory::s_WeaponFactory = nullptr;

void CWeaponFactory::Init() {
  if (s_WeaponFactory == nullptr) s_WeaponFactory = new CWeaponFactory;
  GetPool().Init("Weapons", static_cast<int32_t>(sizeof(CWeapon)), kPoolSize, 0.0f);
}

void CWeaponFactory::Reset() { GetPool().Reset(); }

void CWeaponFactory::Shutdown() {
  GetPool().Shutdown();
  delete s_WeaponFactory;
  s_WeaponFactory = nullptr;
  // The level's weapon records go with the level: no weapon points into them now.
  CWeapon::Shutdown();
}

// An id known to both tables gives the player's properties. Null means neither knows it, or that
// no enemy handler exists yet.
const WeaponProperties* CWeaponFactory::GetWeaponPropertiesByCRC(int id) {
  // A player weapon's definition first, then the enemy weapon's.
  if (const ResourceManager::PlayerWeaponDefStruct* player = ResourceManager::FindPlayerWeaponDefinition(static_cast<uint32_t>(id))) {
    return &player->properties;
  }
  ResourceManager::EnemyWeaponHandler* handler = CWeapon::GetEnemyWeaponHandler();
  if (handler == nullptr) return nullptr;
  const ResourceManager::EnemyWeaponDefStruct* definition = handler->FindDefinition(static_cast<unsigned int>(id));
  return definition != nullptr ? &definition->properties : nullptr;
}

void CWeaponFactory::DestroyWeapon(CWeapon* weapon) {
  // The weapon is only marked here, so the pointer does not become invalid in this call.
  if (weapon != nullptr) weapon->MarkForDestruction(1);
}
