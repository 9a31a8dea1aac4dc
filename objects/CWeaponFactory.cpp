#include "objects/CWeaponFactory.h"

#include <new>

#include "objects/CWeapon.h"

GameObjectFactory& CWeaponFactory::GetPool() {
  // Never destroyed: at exit the arena goes with the process, and the memory library
  // is no longer there to take the slots back.
  alignas(GameObjectFactory) static unsigned char storage[sizeof(GameObjectFactory)];
  static GameObjectFactory* const pool = new (storage) GameObjectFactory;
  return *pool;
}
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

const WeaponProperties* CWeaponFactory::GetWeaponPropertiesByCRC(int id) {
  ResourceManager::EnemyWeaponHandler* handler = CWeapon::GetEnemyWeaponHandler();
  if (handler == nullptr) return nullptr;
  const ResourceManager::EnemyWeaponDefStruct* definition = handler->FindDefinition(static_cast<unsigned int>(id));
  return definition != nullptr ? &definition->properties : nullptr;
}

void CWeaponFactory::DestroyWeapon(CWeapon* weapon) {
  if (weapon != nullptr) weapon->MarkForDestruction(1);
}
