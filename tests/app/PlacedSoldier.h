#pragma once
// The demo level's soldiers as the app tests meet them: made by name from the level's
// own records through the sim-node factory, as the script system makes them, listed
// and cleared away.

#include <cstdint>
#include <vector>

#include "core/ResourceManager.h"
#include "objects/CSoldierObject.h"
#include "objects/CWeapon.h"
#include "objects/SoldierObjectFactory.h"
#include "objects/IAnimObjectFactory.h"
#include "scene/CDestructorQueue.h"
#include "scene/CSimNodeFactory.h"
#include "script/services/PlacedCharacters.h"
#include "objects/SpawnNpc.h"
#include "tests/support/PoolObjects.h"

namespace testsupport {

// The id of a name (a type's, a soldier's, a weapon's) in the level's resources.
inline uint32_t NameId(const char* name) { return Vantor::ResourceManager::Id(name).GetValue(); }

// Makes the soldier the demo level defines by that name without making him at its
// start (an "npc" line with spawn=later), through the sim-node factory; null when it
// defines none.
inline CSoldierObject* CreateLevelSoldier(const char* name) {
  SceneNode* node = CSimNodeFactory::CreateSimNode(SoldierObjectFactory::kTypeId, NameId(name));
  return node != nullptr ? SceneNodeCast<CSoldierObject>(node) : nullptr;
}

// The live soldiers, in pool order.
inline std::vector<CSoldierObject*> LiveSoldiers() {
  std::vector<CSoldierObject*> soldiers;
  for (IGameObject* object : LiveObjects(IAnimObjectFactory::GetSingleton()->GetSoldierPool())) {
    soldiers.push_back(static_cast<CSoldierObject*>(static_cast<CAnimObject*>(object)));
  }
  return soldiers;
}

// The first live soldier whose primary weapon is of the named type; null when none is.
inline CSoldierObject* SoldierHolding(const char* weapon) {
  for (CSoldierObject* soldier : LiveSoldiers()) {
    const CWeapon* held = soldier->GetWeaponSlot(CSoldierObject::kPrimaryWeapon);
    if (held != nullptr && held->GetWeaponId() == NameId(weapon)) return soldier;
  }
  return nullptr;
}

// Takes away what the demo level places when it starts (its soldiers, the parachute of
// the one coming down, the player's body pair), so that a test counts and meets only
// the characters it makes itself.
inline void ClearLevelCharacters() {
  PlacedCharacters::Reset();
  for (CSoldierObject* soldier : LiveSoldiers()) soldier->MarkForDestruction(1);
  CDestructorQueue::Reset();
}

}  // namespace testsupport
