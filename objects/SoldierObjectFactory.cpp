/*
 * Makes placed soldiers for the scene: CreateSimNode checks the name id against the Definitions
 * map and leaves the making to CreateNPC, which reads the same map.
 */
#include "objects/SoldierObjectFactory.h"

#include "core/Print.h"
#include "core/ProgramObject.h"
#include "objects/CSoldierObject.h"
#include "objects/SpawnNpc.h"

// The sim-node constructor of placed soldiers.
SoldierObjectFactory g_SoldierObjectFactory;

namespace {
// Holds the registration from RegisterConstructor to UnregisterConstructor.
constinit ProgramObject<SimNodeConstructorRegistrationObject> s_SoldierObjectConstructor;
}  // namespace

void SoldierObjectFactory::RegisterConstructor() {
  s_SoldierObjectConstructor.Construct(kTypeId, &g_SoldierObjectFactory);
}

void SoldierObjectFactory::UnregisterConstructor() { s_SoldierObjectConstructor.Destroy(); }

std::map<uint32_t, TriggerObject*>& SoldierObjectFactory::Definitions() {
  // Built on the first call, so code that runs during static initialization can already use it.
  static std::map<uint32_t, TriggerObject*> s_definitions;
  return s_definitions;
}

SceneNode* SoldierObjectFactory::CreateSimNode(unsigned int nameId) {
  std::map<uint32_t, TriggerObject*>& definitions = Definitions();
  if (definitions.find(nameId) == definitions.end()) {
    PRINT_string(PRINT_CHANNEL_ALERT, "Can't create SoldierObject %x\n", nameId);
    return nullptr;
  }
  return CreateNPC(nameId);
}

void SoldierObjectFactory::OnShutdown() { Definitions().clear(); }
