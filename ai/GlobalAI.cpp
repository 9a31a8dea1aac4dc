/*
 * Wires the level's AI subsystems into the rest of the program and drives them through one life
 * cycle. InitClass registers the classes and stores function pointers in the step tables of the
 * scene, script, animation, vehicle and object code, which reach the AI through them; file-local
 * functions stand behind many of these. Startup, Reset and Shutdown then pass a level's load,
 * restart and end on to the managers, and Update advances some of them. Rigs cross this boundary
 * in pairs: what a create function hands out goes back to the rig manager through the matching
 * destroy function.
 */
#include "ai/GlobalAI.h"

#include "ai/agent/CArchetypeManager.h"
#include "ai/agent/SmartObjectTargetable.h"
#include "ai/agent/SoldierAgent.h"
#include "ai/agent/TacticManager.h"
#include "ai/agent/TargetableObject.h"
#include "ai/crews/CVehicleAI.h"
#include "ai/crews/TacticVehiclePathFinder.h"
#include "ai/nav/AreaPathBSP.h"
#include "ai/nav/IRigInstance.h"
#include "ai/nav/PathfinderManager.h"
#include "ai/rigs/CreativeRigPoint.h"
#include "ai/rigs/ICSPoint.h"
#include "ai/rigs/IRigCollection.h"
#include "ai/rigs/IRigRider.h"
#include "ai/rigs/MMGManager.h"
#include "ai/rigs/MMGPoint.h"
#include "ai/rigs/PlayerICSPoint.h"
#include "ai/rigs/RigControllerPlayer.h"
#include "ai/rigs/RigManager.h"
#include "ai/squads/GpsManager.h"
#include "ai/squads/ObjectiveController.h"
#include "ai/squads/ObjectiveManager.h"
#include "ai/squads/ObjectivePoint.h"
#include "ai/squads/PlayerSquad.h"
#include "ai/tactics/PatrolRoutes.h"
#include "ai/tactics/TacticRegistration.h"
#include "anim/AnimSteps.h"
#include "core/CQuaternion.h"
#include "objects/CGameVarNamespace.h"
#include "objects/DialogueManager.h"
#include "objects/EncounterManager.h"
#include "objects/HotSpotManager.h"
#include "objects/ObjectSteps.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "scene/SceneSteps.h"
#include "scriptobjects/ScriptObjectSteps.h"
#include "scriptobjects/TriggerObject.h"
#include "vehicles/SmartObjectInstance.h"
#include "vehicles/VehicleSteps.h"

namespace AI {

namespace {

// Does nothing while there is no rig manager, so a bank may arrive before one exists.
void FixupRigsForStreamedAnimation() {
  if (RuntimeRig::RigManager* rigs = RuntimeRig::RigManager::GetSingleton()) rigs->FixupStreamedAnimation();
}

// The point is passed by reference and may be moved by the search; true means an area was found
// for it.
bool ClosestNavigationPoint(CVector3& point) {
  return Pathfinding::PathfinderManager::Instance()->GetClosestPointAndPathNode(point) != nullptr;
}

bool IsInPlayerSquad(const CSoldierObject& soldier) { return PlayerSquad::Instance()->IsSoldierInSquad(soldier); }

void ResetNavigationAreas() { Pathfinding::PathfinderManager::Instance()->ResetAreaPathNodes(); }

// A danger spot's interaction rig: unturned at the spot, flags 2.
constexpr uint32_t kHotSpotRigFlags = 0x2;

// Null when there is no rig manager or it makes no rig of this kind, so the caller must check. A
// rig that is returned has to go back through DestroyHotSpotRig.
RuntimeRig::IRigInstance* CreateHotSpotRig(uint32_t kind, const CVector3& position) {
  RuntimeRig::RigManager* rigs = RuntimeRig::RigManager::GetSingleton();
  RuntimeRig::IRigInstance* rig = rigs != nullptr ? rigs->CreateRig(kind) : nullptr;
  if (rig == nullptr) return nullptr;
  CMatrix placement;
  placement.BuildTrans(position);
  rig->SetLocalToWorld(placement);
  rig->SetFlags(kHotSpotRigFlags);
  return rig;
}

void DestroyHotSpotRig(RuntimeRig::IRigInstance* rig) {
  if (RuntimeRig::RigManager* rigs = RuntimeRig::RigManager::GetSingleton()) rigs->DestroyRig(rig);
}

// A smart object's rig collection rides on it and reports to it.
SceneNode* MakeSmartObjectRigs(SmartObject::Instance& owner, uint32_t type) {
  // Null means no rigs were made and nothing is left behind. Otherwise the returned node is the
  // only handle the owner gets; DestroySmartObjectRigs finds the collection again from it.
  RuntimeRig::RigManager* rigs = RuntimeRig::RigManager::GetSingleton();
  RuntimeRig::IRigCollection* collection = rigs != nullptr ? rigs->CreateCollection(type) : nullptr;
  SceneNode* node = collection != nullptr ? collection->GetSceneNode() : nullptr;
  if (node == nullptr) {
    // A collection without a scene node has nothing to attach to the owner, so it is given back at
    // once instead of leaking. The manager is not null here, since the collection came from it.
    if (collection != nullptr) rigs->DestroyCollection(collection);
    return nullptr;
  }
  CScene::g_scene.Attach(*node, owner, InheritFromParent::All, KeepTransform::Local, CMatrix(true));
  // The owner's own place is the default; an owner with a trigger lets the trigger fill in the
  // matrix instead. The result is a world placement, set after the attachment to the owner.
  CMatrix placed = owner.GetTMLocalToWorld();
  if (const TriggerObject* trigger = owner.GetTrigger()) trigger->GetMatrix(placed);
  collection->SetLocalToWorld(placed);
  collection->SetFlags(RuntimeRig::IRigCollection::kLevelCollectionFlag);
  // Events sent to the collection's receiver reach the smart object's own receiver.
  collection->SetEventReceiver(owner.GetEventReceiver());
  return node;
}

void DestroySmartObjectRigs(SceneNode& node) {
  RuntimeRig::RigManager* rigs = RuntimeRig::RigManager::GetSingleton();
  // A node that carries no collection is left alone, as is any node once the rig manager is gone.
  if (RuntimeRig::IRigCollection* collection = node.GetRigCollection(); collection != nullptr && rigs != nullptr) {
    rigs->DestroyCollection(collection);
  }
}

// The first local player seated on a rig of a smart object's collection: hung from
// the collection's node at the template's place, the rig his current one and locked,
// held there, facing as the rig faces.
bool SeatPlayerOnSmartObjectRig(SceneNode& player, SmartObject::Instance& owner, uint32_t rigType) {
  // Everything that can be missing is looked up before the player is touched, so each false return
  // leaves him where he was, with his rig unchanged.
  RuntimeRig::IRigCollection* collection = owner.GetRigCollection();
  IAvatarContext* avatar = PlayerContextOf(&player);
  RuntimeRig::IRigRider* rider = avatar != nullptr ? avatar->AsRigRider() : nullptr;
  if (collection == nullptr || collection->GetSceneNode() == nullptr || rider == nullptr) return false;
  // Takes the first rig of the wanted type in the collection's order; later rigs of the same type
  // are not considered.
  RuntimeRig::IRigInstance* rig = collection->GetFirstRig();
  while (rig != nullptr && rig->GetType() != rigType) rig = collection->GetNextRig(rig);
  if (rig == nullptr) return false;
  // A rig without a template supplies its own rotation and position. Either way they are used as a
  // place relative to the collection's node, to which the player is attached below.
  const RuntimeRig::IRigInstance* placed = rig->GetTemplate() != nullptr ? rig->GetTemplate() : rig;
  CQuaternion rotation;
  CVector3 position;
  placed->GetRotation(rotation);
  placed->GetPosition(position);
  CMatrix relative;
  rotation.GetMatrix(relative);
  relative.SetPos(position);
  player.Attach(*collection->GetSceneNode(), InheritFromParent::All, relative);
  RuntimeRig::RigControllerPlayer& rigs = rider->GetRigController();
  // The rig is made the current one before it is locked, and the rider is marked as attached only
  // after both.
  rigs.ActionSetRig(rig, true);
  rigs.ActionLockRig(rig);
  rider->SetAttachedToRig(true);
  // The heading is read from the world matrix after the attachment, so it includes the turn of the
  // collection's node: a node turned 90 degrees about z, with the rig at 30 degrees about z within
  // it, gives 120 degrees. The x and y angles are not used.
  float x = 0.0f, y = 0.0f, z = 0.0f;
  player.GetTMLocalToWorld().ToEulerXYZ(x, y, z);
  rider->SetHeading(z);
  return true;
}

}  // namespace

// The scene's update runs the global AI's step from here on, the scripting system's
// start-up hands the level's path-finding block to the path finder, a streamed
// animation bank's arrival has the rig manager retry its waiting rigs, the smart
// objects' changes switch the navigation areas on again, and the objects find the
// nearest points of the navigation areas.
void GlobalAI::InitClass() {
  // The classes register themselves first; the step pointers and the agent installers follow, so
  // code called through a step finds these classes already registered.
  RuntimeRig::RigManager::InitClass();
  RuntimeRig::MMGManager::InitClass();
  RuntimeRig::ICSPoint::InitClass();
  RuntimeRig::MMGPoint::InitClass();
  CinematicTools::PlayerICSPoint::InitClass();
  RuntimeRig::CreativeRigPoint::InitClass();
  ObjectivePoint::InitClass();
  ObjectiveController::InitClass();
  GpsManager::InitClass();
  Archetype::CArchetypeManager::InitClass();
  TacticManager::InitClass();
  RegisterTactics();
  DialogueManager::InitClass();
  PatrolRoutes::InitClass();
  HotSpotManager::Instance()->InitClass();
  TargetableObject::InitClass();
  EncounterManager::InitClass();
  // Plain function pointers: assigning one replaces whatever the step held before, so running this
  // again stores the same values.
  kestrel::scene::g_steps.updateGlobalAI = &GlobalAI::Update;
  kestrel::scriptobjects::g_steps.importAreaNetwork = &Pathfinding::PathfinderManager::ImportLevelAreaNetwork;
  kestrel::anim::g_steps.streamedBankLoaded = &FixupRigsForStreamedAnimation;
  kestrel::vehicles::g_steps.resetNavigationAreas = &ResetNavigationAreas;
  kestrel::vehicles::g_steps.disableOverlappingAreas = &Pathfinding::AreaPathBSP::DisableOverlappingNodes;
  kestrel::objects::g_steps.closestNavigationPoint = &ClosestNavigationPoint;
  kestrel::objects::g_steps.isInPlayerSquad = &IsInPlayerSquad;
  kestrel::objects::g_steps.createHotSpotRig = &CreateHotSpotRig;
  kestrel::objects::g_steps.destroyHotSpotRig = &DestroyHotSpotRig;
  kestrel::vehicles::g_steps.makeRigCollection = &MakeSmartObjectRigs;
  kestrel::vehicles::g_steps.destroyRigCollection = &DestroySmartObjectRigs;
  kestrel::vehicles::g_steps.seatPlayerOnRig = &SeatPlayerOnSmartObjectRig;
  InstallSoldierAgents();
  SmartObject::Targetable::Install();
  CVehicleAI::Install();
  TacticVehiclePathFinder::Register();
}

// A separate entry point, so that soldiers can be given agents without the rest of InitClass.
void GlobalAI::InstallSoldierAgents() { SoldierAgent::Install(); }

// The level's game variables live with the AI.
void GlobalAI::Startup(int32_t squadCount) {
  // The same squad count goes to the objective manager and the squad manager, so a squad index
  // valid in one table is in range for the other: the default call sizes both for 128.
  Pathfinding::PathfinderManager::Instance()->Init();
  ObjectiveManager::Instance().Init(squadCount);
  GpsManager::Instance().Init(squadCount);
  CGameVarNamespace::InitModule();
  DialogueManager::Init();
  Archetype::CArchetypeManager::Startup();
  TacticManager::Startup();
  HotSpotManager::Instance()->Init();
  RuntimeRig::MMGManager::Startup();
  EncounterManager::Init();
}

void GlobalAI::Reset() {
  // The danger spots go before the rig manager is reset, so a spot that gives its rig back through
  // DestroyHotSpotRig still finds the manager with its rigs. PatrolRoutes has no step here; this
  // function leaves the routes as they are.
  HotSpotManager::Instance()->Reset();
  GpsManager::Instance().Reset();
  ObjectiveManager::Instance().Reset();
  Pathfinding::PathfinderManager::Instance()->Reset();
  CGameVarNamespace::ResetModule();
  TargetableObject::Reset();
  RuntimeRig::RigManager::Reset();
  DialogueManager::Reset();
  RuntimeRig::MMGManager::Reset();
  Archetype::CArchetypeManager::Reset();
  TacticManager::Reset();
  EncounterManager::Reset();
}

void GlobalAI::Shutdown() {
  // As in Reset, the danger spots go ahead of the rig manager, because DestroyHotSpotRig does
  // nothing once the singleton is null.
  HotSpotManager::Instance()->Shutdown();
  DialogueManager::Shutdown();
  RuntimeRig::RigManager::Shutdown();
  RuntimeRig::MMGManager::Shutdown();
  GpsManager::Instance().Shutdown();
  ObjectiveManager::Instance().Shutdown();
  CGameVarNamespace::ShutdownModule();
  Pathfinding::PathfinderManager::Instance()->Shutdown();
  Archetype::CArchetypeManager::Shutdown();
  TacticManager::Shutdown();
  PatrolRoutes::Shutdown();
  EncounterManager::Shutdown();
  TargetableObject::ShutdownClass();
}

// The dialogue manager runs before the encounter director, so whatever the director hands it in
// this step comes after its own update for the frame. The rig, objective and tactic managers get
// no step from here.
void GlobalAI::Update(float dt) {
  GpsManager::Instance().Update(dt);
  Pathfinding::PathfinderManager::Instance()->Update(dt);
  DialogueManager::Update(dt);
  HotSpotManager::Instance()->Update(dt);
  EncounterManager::Update(dt);
}

}  // namespace AI
