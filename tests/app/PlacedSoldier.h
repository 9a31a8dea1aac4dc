#pragma once
// A placed soldier's trigger on the demo level: its type, team and death drop, standing
// at (x, y, z) facing the heading, registered with the soldier constructor for as long
// as it lives. Create makes the soldier through the sim-node factory, as the script
// system would.

#include <cstdint>
#include <vector>

#include "core/CMatrix.h"
#include "core/CRC32.h"
#include "core/ResourceManager.h"
#include "objects/CSoldierObject.h"
#include "objects/CWeapon.h"
#include "objects/SoldierObjectFactory.h"
#include "objects/IAnimObjectFactory.h"
#include "scene/CDestructorQueue.h"
#include "scene/CSimNodeFactory.h"
#include "script/PlacedCharacters.h"
#include "objects/SpawnNpc.h"
#include "scriptobjects/TriggerObject.h"

namespace testsupport {

struct PlacedSoldier {
  static uint32_t Id(const char* name) { return Vantor::ResourceManager::Id(name).GetValue(); }

  PlacedSoldier(const char* name, const char* type, int32_t team, const char* drop, float x, float y,
                float heading, float z = 0.0f)
      : nameId(Id(name)) {
    CMatrix matrix;
    matrix.BuildRotZ(heading);
    matrix.SetPos(CVector3(x, y, z));
    trigger.SetMatrix(matrix);
    SetIdProperty(NpcProperty::kType, type);
    trigger.GetProperty().SetInt(NpcProperty::kTeam, team);
    if (drop != nullptr) SetIdProperty(NpcProperty::kOnDeathDrop, drop);
    SoldierObjectFactory::Definitions()[nameId] = &trigger;
  }
  ~PlacedSoldier() { SoldierObjectFactory::Definitions().erase(nameId); }
  PlacedSoldier(const PlacedSoldier&) = delete;
  PlacedSoldier& operator=(const PlacedSoldier&) = delete;

  // A property whose value is a name's id.
  void SetIdProperty(const char* property, const char* value) {
    trigger.GetProperty().SetInt(ZQ::CRC32::CalcString(property), static_cast<int32_t>(Id(value)));
  }

  CSoldierObject* Create() const {
    SceneNode* node = CSimNodeFactory::CreateSimNode(SoldierObjectFactory::kTypeId, nameId);
    return node != nullptr ? SceneNodeCast<CSoldierObject>(node) : nullptr;
  }

  uint32_t nameId;
  TriggerObject trigger;
};

// Makes the soldier the demo level defines by that name without making him at its
// start (an "npc" line with spawn=later), through the sim-node factory; null when it
// defines none.
inline CSoldierObject* CreateLevelSoldier(const char* name) {
  SceneNode* node = CSimNodeFactory::CreateSimNode(SoldierObjectFactory::kTypeId, PlacedSoldier::Id(name));
  return node != nullptr ? SceneNodeCast<CSoldierObject>(node) : nullptr;
}

// The live soldiers, in pool order.
inline std::vector<CSoldierObject*> LiveSoldiers() {
  std::vector<CSoldierObject*> soldiers;
  GameObjectFactory& pool = IAnimObjectFactory::GetSingleton()->GetSoldierPool();
  GameObjectFactory::Cursor cursor = pool.Begin();
  for (int32_t slot = 0; slot < pool.GetCapacity(); ++slot, cursor.Next()) {
    IGameObject* object = cursor.Header()->object;
    if (object != nullptr) soldiers.push_back(static_cast<CSoldierObject*>(static_cast<CAnimObject*>(object)));
  }
  return soldiers;
}

// The first live soldier whose primary weapon is of the named type; null when none is.
inline CSoldierObject* SoldierHolding(const char* weapon) {
  for (CSoldierObject* soldier : LiveSoldiers()) {
    const CWeapon* held = soldier->GetWeaponSlot(CSoldierObject::kPrimaryWeapon);
    if (held != nullptr && held->GetWeaponId() == PlacedSoldier::Id(weapon)) return soldier;
  }
  return nullptr;
}

// Takes away what the demo level places when it starts (its soldiers, the parachute of
// the one coming down, the player's body pair), so that a test counts and meets only
// the characters it makes itself.
inline void ClearLevelCharacters() {
  PlacedCharacters::Reset();
  GameObjectFactory& soldiers = IAnimObjectFactory::GetSingleton()->GetSoldierPool();
  GameObjectFactory::Cursor cursor = soldiers.Begin();
  for (int32_t slot = 0; slot < soldiers.GetCapacity(); ++slot, cursor.Next()) {
    IGameObject* object = cursor.Header()->object;
    if (object != nullptr) static_cast<CSoldierObject*>(static_cast<CAnimObject*>(object))->MarkForDestruction(1);
  }
  CDestructorQueue::Reset();
}

}  // namespace testsupport
