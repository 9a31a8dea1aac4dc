#include "ai/GlobalAI.h"

#include "ai/CArchetypeManager.h"
#include "ai/EncounterManager.h"
#include "ai/GpsManager.h"
#include "ai/HotSpotPoint.h"
#include "ai/ICSPoint.h"
#include "ai/MMGManager.h"
#include "ai/MMGPoint.h"
#include "ai/ObjectiveController.h"
#include "ai/ObjectiveManager.h"
#include "ai/ObjectivePoint.h"
#include "ai/PlayerICSPoint.h"
#include "ai/PathfinderManager.h"
#include "ai/PatrolRoutes.h"
#include "ai/RigManager.h"
#include "ai/TacticManager.h"
#include "objects/CGameVarNamespace.h"
#include "scene/SceneSteps.h"

namespace AI {

// The scene's update runs the global AI's step from here on.
void GlobalAI::InitClass() {
  RuntimeRig::RigManager::InitClass();
  RuntimeRig::MMGManager::InitClass();
  RuntimeRig::ICSPoint::InitClass();
  RuntimeRig::MMGPoint::InitClass();
  CinematicTools::PlayerICSPoint::InitClass();
  ObjectivePoint::InitClass();
  ObjectiveController::InitClass();
  GpsManager::InitClass();
  Archetype::CArchetypeManager::InitClass();
  TacticManager::InitClass();
  PatrolRoutes::InitClass();
  kestrel::scene::g_steps.updateGlobalAI = &GlobalAI::Update;
}

// The level's game variables live with the AI.
void GlobalAI::Startup(int32_t squadCount) {
  Pathfinding::PathfinderManager::Instance()->Init();
  ObjectiveManager::Instance().Init(squadCount);
  GpsManager::Instance().Init(squadCount);
  CGameVarNamespace::InitModule();
  Archetype::CArchetypeManager::Startup();
  TacticManager::Startup();
}

void GlobalAI::Reset() {
  HotSpotList::Clear();
  GpsManager::Instance().Reset();
  ObjectiveManager::Instance().Reset();
  Pathfinding::PathfinderManager::Instance()->Reset();
  CGameVarNamespace::ResetModule();
  RuntimeRig::RigManager::Reset();
  Archetype::CArchetypeManager::Reset();
  TacticManager::Reset();
  EncounterManager::Reset();
}

void GlobalAI::Shutdown() {
  HotSpotList::Clear();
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
}

void GlobalAI::Update(float dt) {
  GpsManager::Instance().Update(dt);
  Pathfinding::PathfinderManager::Instance()->Update(dt);
  HotSpotList::Update(dt);
}

}  // namespace AI
