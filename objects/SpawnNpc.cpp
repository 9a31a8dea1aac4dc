#include "objects/SpawnNpc.h"

#include <cmath>

#include "core/CRC32.h"
#include "core/Print.h"
#include "objects/CSoldierObject.h"
#include "objects/EncounterManager.h"
#include "objects/IAnimObjectFactory.h"
#include "objects/SoldierObjectFactory.h"
#include "scene/CScene.h"
#include "scriptobjects/TriggerObject.h"
#include "world/CharacterCollisionData.h"

namespace {

int32_t Property(const TriggerObject& trigger, const char* name) {
  return trigger.GetProperty().GetInt(ZQ::CRC32::CalcString(name));
}
uint32_t IdProperty(const TriggerObject& trigger, const char* name) {
  return static_cast<uint32_t>(Property(trigger, name));
}

}  // namespace

CSoldierObject* CreateNPC(uint32_t nameId) {
  const auto& definitions = SoldierObjectFactory::Definitions();
  const auto found = definitions.find(nameId);
  TriggerObject* trigger = found != definitions.end() ? found->second : nullptr;
  if (trigger == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "CreateNPC: no trigger for soldier 0x%x\n", nameId);
    return nullptr;
  }
  IAnimObjectFactory* factory = IAnimObjectFactory::GetSingleton();
  GameObjectFactory& pool = factory->GetSoldierPool();
  if (pool.GetUsed() >= pool.GetCapacity()) {
    PRINT_string(PRINT_CHANNEL_ALERT, "CreateNPC: %d soldiers are active, soldier 0x%x is not created\n",
                 pool.GetUsed(), nameId);
    return nullptr;
  }
  const uint32_t type = IdProperty(*trigger, NpcProperty::kType);
  auto* soldier = static_cast<CSoldierObject*>(
      factory->AllocateObject(type, IAnimObjectFactory::kSoldier, trigger->GetBSObject()));
  if (soldier == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "CreateNPC: soldier 0x%x of type 0x%x cannot be made\n", nameId, type);
    return nullptr;
  }
  soldier->UsePlacedRecord(trigger);
  if (trigger->GetProperty().GetInt(NpcProperty::kLookAtTarget) != 0) soldier->InitLookAtTarget();
  // The team decides the soldier's collision id, which his weapons' bullets take (so
  // it comes before them), the proxy's and the hit boxes' group.
  const int32_t team = trigger->GetProperty().GetInt(NpcProperty::kTeam);
  soldier->SetCollisionId(CSoldierObject::ProxyCollisionId(team));
  soldier->SetTeam(team);
  soldier->SetWeaponSlot(CSoldierObject::kPrimaryWeapon, IdProperty(*trigger, NpcProperty::kPrimaryWeapon));
  soldier->SetWeaponSlot(CSoldierObject::kGrenade, IdProperty(*trigger, NpcProperty::kGrenade));
  soldier->SetOnDeathDrop(IdProperty(*trigger, NpcProperty::kOnDeathDrop));
  soldier->SetParachuteType(IdProperty(*trigger, NpcProperty::kParachuteType));
  soldier->InitAI(IdProperty(*trigger, NpcProperty::kSquad), ZQ::CRC32::CalcString(NpcProperty::kArchetype));
  soldier->GetSoldierAgent().SetPatrolRoute(IdProperty(*trigger, NpcProperty::kPatrolRoute));
  CMatrix matrix(true);
  trigger->GetMatrix(matrix);
  soldier->SetPosition(matrix.GetPos());
  soldier->SetOrientation(std::atan2(matrix.m[0][1], matrix.m[0][0]));
  soldier->GetSoldierAgent().SetRigPoint(IdProperty(*trigger, NpcProperty::kRigPoint));
  CScene::g_scene.Add(*soldier, nullptr);
  soldier->SetupNpcWeapons();
  AI::EncounterManager::AddSoldier(soldier);
  return soldier;
}
