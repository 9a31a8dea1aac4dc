#pragma once
// The pool of in-world weapons and the look-up of weapon properties by weapon id.
// Init sizes the pool in the level's "Weapons" load phase, Reset empties it at a
// restart, Shutdown frees it at level end together with the level's weapon records.

#include <cstdint>

#include "core/ClassAllocation.h"
#include "scene/GameObjectFactory.h"

class CWeapon;
struct WeaponProperties;

class CWeaponFactory {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  static constexpr int32_t kPoolSize = 250;

  static void Init();
  static void Reset();
  static void Shutdown();
  // The properties of the weapon id's definition, or null.
  static const WeaponProperties* GetWeaponPropertiesByCRC(int id);
  // Marks the weapon for destruction; the destructor queue frees it.
  static void DestroyWeapon(CWeapon* weapon);

  // The "Weapons" pool, built by the object classes' start-up.
  static GameObjectFactory& GetPool();
  static void ConstructPool();
  static void DestroyPool();
  static CWeaponFactory* s_WeaponFactory;
};
