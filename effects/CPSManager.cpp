/*
 * Turns definition ids into running particle systems and controls when handlers, systems and
 * definitions come and go. InitClass makes the two handlers, Startup starts the mesh pool and
 * sorts the tables, and Create then looks an id up and builds the matching kind of system. The
 * tick counter advanced by Update is shared: procedural systems measure their time alive against
 * it. The state-based seed is shared too, each such system drawing from it and writing it back.
 */
#include "effects/CPSManager.h"

#include "core/AllocInfo.h"
#include "core/MathRandom.h"
#include "core/ResourceManager.h"
#include "effects/CMeshParticleDef.h"
#include "effects/CParticleSystem.h"
#include "effects/CProcParticleDef.h"
#include "effects/ImpactParticleList.h"
#include "effects/MeshParticleSystem.h"
#include "effects/ParticleTypeHandlers.h"
#include "scene/CDestructorQueue.h"
#include "scene/CScene.h"
#include "world/WorldSteps.h"

ProcParticleTypeHandler* CPSManager::s_procHandler = nullptr;
MeshParticleTypeHandler* CPSManager::s_meshHandler = nullptr;
float CPSManager::s_currentTicks = 0.0f;
uint32_t CPSManager::s_stateBasedSeed = 0;
bool CPSManager::s_creatingInteriorWeather = false;

namespace {

namespace RM = Vantor::ResourceManager;

// Destroys every procedural system at once. One already marked for destruction is
// left to the destructor queue that holds it (it no longer updates or draws).
void DestroyProceduralSystems() {
  CParticleSystem* system = CParticleSystem::GetFirst();
  while (system != nullptr) {
    // The next pointer is read before the delete, which unlinks and frees this system.
    CParticleSystem* next = system->GetNext();
    if (!CDestructorQueue::IsQueued(system)) delete system;
    system = next;
  }
}

}  // namespace

void CPSManager::InitClass(CScreen*) {
  s_stateBasedSeed = MathFunRandomUI32Raw();
  kestrel::world::g_steps.impactEffectSize = [](uint32_t effect) { return ImpactParticleList::Instance()->SizeOf(effect); };
  AllocInfo label("ParticleManager");
  // The null tests let a repeated call keep the handlers that are already registered.
  if (s_procHandler == nullptr) {
    s_procHandler = new ProcParticleTypeHandler;
    if (s_procHandler != nullptr) RM::Register(s_procHandler, RM::Id("ProcParticleType"));
  }
  if (s_meshHandler == nullptr) {
    s_meshHandler = new MeshParticleTypeHandler;
    if (s_meshHandler != nullptr) RM::Register(s_meshHandler, RM::Id("MeshParticleType"));
  }
}

void CPSManager::Startup() {
  MeshParticleSystem::StartPool(0);
  if (s_procHandler != nullptr) s_procHandler->SortById();
  if (s_meshHandler != nullptr) s_meshHandler->SortById();
}

// A restart empties the scene, and a mesh system outside it neither moves nor draws
// while it holds a pool slot and its particles: mesh systems are destroyed with the
// procedural ones.
void CPSManager::Reset() {
  // The definition tables are left alone here, unlike in Shutdown.
  DestroyProceduralSystems();
  MeshParticleSystem::DeInit();
}

void CPSManager::Shutdown() {
  DestroyProceduralSystems();
  MeshParticleSystem::DeInit();
  // Definitions go after the systems because a procedural system keeps a pointer to its definition
  // and reads through it.
  if (s_procHandler != nullptr) s_procHandler->FreeDefinitions();
  if (s_meshHandler != nullptr) s_meshHandler->FreeDefinitions();
}

void CPSManager::Update(float dt) { s_currentTicks += dt; }

CParticleDef* CPSManager::FindDefinition(uint32_t id) {
  // The handler tests make a lookup before InitClass return null.
  CParticleDef* def = s_procHandler != nullptr ? s_procHandler->Find(id) : nullptr;
  if (def == nullptr && s_meshHandler != nullptr) def = s_meshHandler->Find(id);
  return def;
}

IParticleSystem* CPSManager::Create(unsigned int id, bool addToScene) {
  if (id == 0) return nullptr;
  CParticleDef* def = FindDefinition(id);
  if (def == nullptr) return nullptr;
  if (CProcParticleDef* proc = def->AsProcDef()) {
    // Written into the shared definition before the system is made, because the constructor copies
    // the particle lifetime.
    if (id == kLongSmokeId) proc->SetPartLifetime(16.0f, 8.0f);
    CParticleSystem* system = CParticleSystem::Create(*proc);
    if (system != nullptr && addToScene) CScene::g_scene.Add(*system, nullptr);
    return system;
  }
  CMeshParticleDef* mesh = def->AsMeshDef();
  if (mesh == nullptr) return nullptr;
  MeshParticleSystem* system = MeshParticleSystem::Create(*mesh);
  if (system != nullptr && addToScene) CScene::g_scene.Add(*system, nullptr);
  return system;
}
