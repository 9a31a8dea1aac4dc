#include "objects/SoldierObjectFactory.h"

#include "core/Print.h"
#include "objects/CSoldierObject.h"
#include "script/SpawnNpc.h"

std::map<uint32_t, TriggerObject*>& SoldierObjectFactory::Definitions() {
  static std::map<uint32_t, TriggerObject*> s_definitions;
  return s_definitions;
}

SceneNode* SoldierObjectFactory::CreateSimNode(unsigned int nameId) {
  std::map<uint32_t, TriggerObject*>& definitions = Definitions();
  if (definitions.find(nameId) == definitions.end()) {
    SysPrintMsg("Can't create SoldierObject %x\n", nameId);
    return nullptr;
  }
  return CreateNPC(nameId);
}

void SoldierObjectFactory::OnShutdown() { Definitions().clear(); }
