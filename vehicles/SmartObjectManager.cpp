/*
 * Keeps the one list of live instances and the definition handler, and gives other modules access
 * to both through functions stored in the objects' steps. InitClass installs those functions and
 * creates the handler, Init finishes the definitions and starts an empty list, and Shutdown drops
 * the list and the definitions but keeps the handler. Between Shutdown and the next Init there is
 * no list, so additions are ignored and lookups give null. The lookups scan the list in order; the
 * factory supplies instances from a fixed pool but does not list them itself.
 */
#include "vehicles/SmartObjectManager.h"

#include <algorithm>

#include "core/CRC32.h"
#include "core/Print.h"
#include "core/ProgramObject.h"
#include "game/CheckpointMgr.h"
#include "game/IEvent.h"
#include "game/Services.h"
#include "objects/DumpObjects.h"
#include "objects/ObjectSteps.h"
#include "platform/arena/ConsoleAddress.h"
#include "scene/CDestructorQueue.h"
#include "scene/CSimNodeFactory.h"
#include "scriptobjects/PropertyCreationCallbackObject.h"
#include "scriptobjects/ScriptMessages.h"
#include "vehicles/SmartObjectDefinition.h"
#include "vehicles/SmartObjectInstance.h"
#include "vehicles/VehicleSteps.h"

constinit kestrel::vehicles::Steps kestrel::vehicles::g_steps;

namespace SmartObject {
namespace {

DefinitionHandler* m_pDefinitionHandler = nullptr;
// Null before Init and after Shutdown. It holds plain pointers: dropping or clearing the list
// frees no instance.
std::vector<Instance*>* m_pInstances = nullptr;
Factory g_factory;
constinit ProgramObject<GameObjectFactory> s_pool;
constinit ProgramObject<SimNodeConstructorRegistrationObject> s_registration;
constinit ProgramObject<PropertyCreationCallbackObject> s_minimumHitsProperty;

// The placed "SOBMinimumHits" property as the level's triggers are made.
void SetMinimumHits(TriggerObject* property) {
  if (m_pDefinitionHandler != nullptr) m_pDefinitionHandler->SetMinimumHits(property);
}

// The soldiers' parachutes (objects/ObjectSteps.h).
bool ParachuteTypeDefined(uint32_t type) {
  DefinitionHandler* definitions = Manager::GetDefinitionHandler();
  return definitions != nullptr && definitions->GetDefinition(type) != nullptr;
}

// The new node passes through the list lookup, which turns it into an Instance pointer but also
// gives null when the node is not listed yet or no list exists.
SceneNode* CreateParachute(uint32_t type) {
  return Manager::FindInstance(CSimNodeFactory::CreateSimNode(Factory::kTypeId, type));
}

SceneNode* ParachuteAt(uint32_t address) { return Manager::FindInstanceAt(address); }

// The dropped-weapon smart object's first state shows ammunition.
bool DroppedWeaponAmmunitionLookFirst() {
  DefinitionHandler* handler = Manager::GetDefinitionHandler();
  const Definition* definition =
      handler != nullptr ? handler->GetDefinition(CDumpObjectContainer::kDroppedWeaponSmartObject) : nullptr;
  // The count is tested first because a definition without states has no state 0 to read an id
  // from.
  return definition != nullptr && definition->GetNumberOfStates() > 0 &&
         definition->GetState(0)->id == CDumpObjectContainer::kAmmunitionStateName;
}

// The scene node is the instance's first base: the same address.
Instance* LiveInstance(SceneNode& node) { return Manager::FindInstance(static_cast<const void*>(&node)); }

// Zero covers a node that is no live instance as well as an instance without a definition.
int32_t SmartObjectStateCount(SceneNode& node) {
  const Instance* instance = LiveInstance(node);
  const Definition* definition = instance != nullptr ? instance->GetDefinition() : nullptr;
  return definition != nullptr ? definition->GetNumberOfStates() : 0;
}

void EnterSmartObjectState(SceneNode& node, int32_t state) {
  if (Instance* instance = LiveInstance(node)) instance->EnteredState(state);
}

// A stand-in whose reading leaves the record at the next value.
void SkipParachuteRecord() {
  Instance stand;
  stand.Deserialize();
}

}  // namespace

// The soldiers make and find their parachutes through the objects' steps from here on.
void Manager::InitClass() {
  kestrel::objects::Steps& objects = kestrel::objects::g_steps;
  objects.parachuteTypeDefined = &ParachuteTypeDefined;
  objects.createParachute = &CreateParachute;
  objects.parachuteAt = &ParachuteAt;
  objects.skipParachuteRecord = &SkipParachuteRecord;
  objects.droppedWeaponAmmunitionLookFirst = &DroppedWeaponAmmunitionLookFirst;
  objects.smartObjectStateCount = &SmartObjectStateCount;
  objects.enterSmartObjectState = &EnterSmartObjectState;
  if (m_pDefinitionHandler == nullptr) m_pDefinitionHandler = new DefinitionHandler;
  if (s_pool.Get() == nullptr) s_pool.Construct();
  if (s_registration.Get() == nullptr) s_registration.Construct(Factory::kTypeId, &g_factory);
  if (s_minimumHitsProperty.Get() == nullptr) s_minimumHitsProperty.Construct("SOBMinimumHits", &SetMinimumHits);
  Instance::RegisterCheckpoints();
}

void Manager::Init() {
  if (m_pDefinitionHandler != nullptr) {
    m_pDefinitionHandler->FinishLoading();
    m_pDefinitionHandler->BuildMeshes();
  }
  // A load that follows no Shutdown still starts with an empty list; on the first load the pointer
  // is null and the delete does nothing.
  delete m_pInstances;
  m_pInstances = new std::vector<Instance*>;
}

void Manager::Reset() {
  // The vector itself stays, so instances made after the restart can be added without another
  // Init.
  if (m_pInstances != nullptr) m_pInstances->clear();
}

void Manager::Shutdown() {
  delete m_pInstances;
  m_pInstances = nullptr;
  if (m_pDefinitionHandler != nullptr) {
    m_pDefinitionHandler->ResetMinimumHits();
    m_pDefinitionHandler->DeleteDefinitions();
  }
}

DefinitionHandler* Manager::GetDefinitionHandler() { return m_pDefinitionHandler; }

void Manager::AddInstance(Instance* instance) {
  if (m_pInstances != nullptr) m_pInstances->push_back(instance);
}

void Manager::RemoveInstance(Instance* instance) {
  if (m_pInstances == nullptr) return;
  // Erasing keeps the order of the rest, which decides the winner in FindSobByName; a pointer not
  // in the list is ignored.
  const auto found = std::find(m_pInstances->begin(), m_pInstances->end(), instance);
  if (found != m_pInstances->end()) m_pInstances->erase(found);
}

std::vector<Instance*>* Manager::GetInstancesPtr() { return m_pInstances; }

void Manager::UpdateInstances() {
  const kestrel::vehicles::Steps& steps = kestrel::vehicles::g_steps;
  if (steps.resetNavigationAreas != nullptr) steps.resetNavigationAreas();
  if (m_pInstances != nullptr && steps.disableOverlappingAreas != nullptr) {
    // The step must not add or remove instances, since that could invalidate this loop's iterator.
    for (Instance* instance : *m_pInstances) {
      const State* state = instance->GetState();
      if (state == nullptr || (state->properties.flags & Properties::kBlocksNavigation) == 0) continue;
      if (!instance->GetCollisionInstance().HasBody()) continue;
      steps.disableOverlappingAreas(instance->GetCollisionInstance());
    }
  }
  // Sent even when the loop was skipped, because the areas may have been reset above.
  MessageEvent changed(ScriptMessage::kDisableAStar, 0);
  changed.Send();
}

bool Manager::IsLevelInPlay() {
  constexpr int32_t kFramesRunning = 2;
  return kestrel::game::g_services.gameLoopState != nullptr && kestrel::game::g_services.gameLoopState() == kFramesRunning;
}

Instance* Manager::FindSobByName(uint32_t nameCrc) {
  if (m_pInstances == nullptr) return nullptr;
  for (Instance* instance : *m_pInstances) {
    if (ZQ::CRC32::CalcString(instance->GetName()) == nameCrc) return instance;
  }
  return nullptr;
}

// The pointer is only compared, never dereferenced, so it may be stale. If the pool has reused the
// slot, the match is the newer instance.
Instance* Manager::FindInstance(const void* pointer) {
  if (m_pInstances == nullptr || pointer == nullptr) return nullptr;
  for (Instance* instance : *m_pInstances) {
    if (static_cast<const void*>(instance) == pointer) return instance;
  }
  return nullptr;
}

Instance* Manager::FindInstanceAt(uint32_t address) {
  if (m_pInstances == nullptr || address == 0) return nullptr;
  for (Instance* instance : *m_pInstances) {
    // Each live instance is converted to an address, rather than the word to a pointer, so an
    // arbitrary word just fails to match.
    if (kestrel::ToConsole(instance) == address) return instance;
  }
  return nullptr;
}

GameObjectFactory& Factory::GetPool() {
  if (s_pool.Get() == nullptr) s_pool.Construct();
  return *s_pool.Get();
}

// A restart from a checkpoint makes no instance before the checkpoint's objects
// restore: those the checkpoint holds are made again then, by their spawners.
SceneNode* Factory::CreateSimNode(unsigned int objectId) {
  const CheckpointMgr* checkpoints = CheckpointMgr::GetSingleton();
  if (checkpoints != nullptr && checkpoints->RestoringCheckpoint() && !checkpoints->RestoringObjects()) return nullptr;
  Instance* instance = nullptr;
  AllocGameObject(GetPool(), instance);
  // The id is used only in this message; the new instance is not given it here.
  if (instance == nullptr) PRINT_string(PRINT_CHANNEL_ALERT, "Can't create SmartObject instance %x\n", objectId);
  return instance;
}

// There are kPoolSize slots, 500, each sized for one Instance; once all are taken CreateSimNode
// returns null with its alert.
void Factory::OnAssetsLoaded() { GetPool().Init("SmartObjects", sizeof(Instance), kPoolSize, 0.0f); }
// Instances marked for destruction are destroyed through the destructor queue before
// the pool lets go of the rest, so the queue keeps no instance the pool has freed.
void Factory::OnReset() {
  CDestructorQueue::Reset();
  GetPool().Reset();
}

void Factory::OnShutdown() {
  // The queue runs first here for the same reason as in OnReset.
  CDestructorQueue::Reset();
  GetPool().Shutdown();
}

}  // namespace SmartObject
