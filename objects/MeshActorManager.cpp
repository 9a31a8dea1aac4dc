/*
 * Keeps a level's static-mesh definitions and runs the pooled actors that play gags beside them.
 * While the level loads, the resource callbacks fill the definition table entry by entry; PostInit
 * then sorts it and builds the meshes, and lookups by id depend on that sort. An actor taken from
 * the pool starts its gag in Execute, steps on at once or when its timer event arrives, and leaves
 * through the destruction queue. Shutdown empties that queue of actors, then frees the actors,
 * then the meshes they may point to.
 */
#include "objects/MeshActorManager.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "core/ClassAllocation.h"
#include "core/Print.h"
#include "core/ResourceManager.h"
#include "core/ResourceTypeHandlers.h"
#include "core/VOP.h"
#include "game/IEvent.h"
#include "scene/CDestructorQueue.h"
#include "scene/CScene.h"
#include "render/CStaticMesh.h"
#include "world/WorldSteps.h"

namespace RM = Vantor::ResourceManager;

namespace MeshActor {

namespace {

struct Definition {
  void* asset = nullptr;
  uint32_t assetId = 0;
  uint32_t assetSize = 0;
  uint32_t id = 0;
  // Stays null when the asset was not found or the allocation failed; the entry still counts as a
  // definition.
  CStaticMesh* mesh = nullptr;  // built by PostInit, in console memory
};

// The entry at m_count is the one being read: BeginResource clears it, ProcessField fills it and
// EndResource makes it permanent by advancing the count.
class ManagerImpl : public RM::Handler {
  CORE_CLASS_ALLOCATION(0)

 public:
  ManagerImpl() { RM::Register(this, RM::Id("MeshActorType")); }

  bool BeginResource(const RM::Id&, int resource) override {
    // ProcessField and EndResource repeat this bound, so once 32 entries are taken nothing is
    // written past the array, even if they are called after this refusal.
    if (m_count >= Manager::kMaxDefinitions) {
      PRINT_string(PRINT_CHANNEL_ALERT, "MeshActor: more than %d mesh-actor definitions in the level; 0x%08x skipped\n",
                   Manager::kMaxDefinitions, static_cast<uint32_t>(resource));
      return false;
    }
    m_definitions[m_count] = Definition{};
    m_definitions[m_count].id = static_cast<uint32_t>(resource);
    return true;
  }
  void ProcessField(const RM::Id&, int, const RM::Field& field) override {
    if (field.GetID() != Manager::kMeshField || m_count >= Manager::kMaxDefinitions) return;
    Definition& definition = m_definitions[m_count];
    definition.assetId = field.GetCRC(0);
    definition.asset = Loading::ResourceManager::DefaultType::FindAsset(field, &definition.assetSize);
    if (definition.asset == nullptr) {
      PRINT_string(PRINT_CHANNEL_ALERT,
                   "MeshActor: static-mesh asset %08X of mesh actor %08X is not in the level stream\n",
                   definition.assetId, definition.id);
    }
  }
  void EndResource(const RM::Id&, int) override {
    if (m_count < Manager::kMaxDefinitions) ++m_count;
  }
  bool ProcessData(const RM::Id&, int, const RM::ProcessParams&) override { return true; }
  bool DoesAllocate() const override { return false; }
  void* Allocate(const RM::Id&, int, int) override { return nullptr; }

  void BuildMeshes() {
    // Find's binary search needs ascending ids; until this has run the entries stand in load
    // order.
    std::sort(m_definitions, m_definitions + m_count,
              [](const Definition& a, const Definition& b) { return a.id < b.id; });
    for (int i = 0; i < m_count; ++i) {
      Definition& definition = m_definitions[i];
      // Entries whose mesh exists are passed over, so a second run builds only what is still
      // lacking.
      if (definition.mesh != nullptr || definition.asset == nullptr) continue;
      void* memory = VOP_alloc("MeshActor:mesh", static_cast<int32_t>(sizeof(CStaticMesh)), 0);
      if (memory == nullptr) continue;
      char name[64];
      std::snprintf(name, sizeof name, "static-mesh asset %08X of mesh actor %08X", definition.assetId, definition.id);
      definition.mesh =
          new (memory) CStaticMesh(static_cast<StaticMesh*>(definition.asset), definition.assetSize, name);
    }
  }
  void Clear() {
    for (int i = 0; i < m_count; ++i) {
      if (CStaticMesh* mesh = m_definitions[i].mesh) {
        // The mesh was constructed in place in VOP memory, so it is destroyed by hand and its
        // memory returned to VOP, not deleted.
        mesh->~CStaticMesh();
        VOP_free(mesh);
      }
      m_definitions[i] = Definition{};
    }
    m_count = 0;
  }
  // Binary search by id. With ids 10, 20, 30, 40 and 30 wanted, the middle is first index 1 (20,
  // too small), then index 2, a match. An empty table starts with high at -1 and skips the loop.
  // Null can also mean a definition that has no mesh.
  CStaticMesh* Find(uint32_t id) const {
    int low = 0;
    int high = m_count - 1;
    while (low <= high) {
      const int middle = (low + high) / 2;
      if (m_definitions[middle].id == id) return m_definitions[middle].mesh;
      if (m_definitions[middle].id < id) low = middle + 1;
      else high = middle - 1;
    }
    return nullptr;
  }

  Definition m_definitions[Manager::kMaxDefinitions];
  int m_count = 0;
  GameObjectFactory m_pool;
};

constinit ManagerImpl* s_manager = nullptr;

}  // namespace

// ---- Actors ------------------------------------------------------------------------

Instance::Instance(uint32_t gagId, int32_t sceneAction)
    : m_gagId(gagId), m_flags(static_cast<uint8_t>(kNotExecuted | (sceneAction == kAddToScene ? kAddWhenExecuted : 0))) {}

Instance::~Instance() {
  // The timer holds this actor as its event receiver, so it is cancelled before the actor goes.
  m_timer.Cancel();
  // Flags that start as 0xC0 become 0x40 after Execute, the one state in which the actor was
  // added. A never executed actor (0xC0 or 0x80) or one kept out of the scene (0x00) has nothing
  // to remove.
  if ((m_flags & kAddWhenExecuted) != 0 && (m_flags & kNotExecuted) == 0) CScene::g_scene.Remove(*this);
}

void Instance::Link(uint32_t definitionId) {
  if (CStaticMesh* mesh = Manager::GetStaticMesh(definitionId)) m_mesh = mesh;
}

void Instance::Execute() {
  // Tested before the not-executed bit is cleared below, so a repeated Execute starts the gag
  // again without adding the node twice.
  if ((m_flags & kNotExecuted) != 0 && (m_flags & kAddWhenExecuted) != 0) CScene::g_scene.Add(*this, nullptr);
  m_flags = static_cast<uint8_t>(m_flags & ~kNotExecuted);
  StartGag(static_cast<int>(m_gagId), 0);
}

void Instance::NextActionDelayed(float delay) {
  if (delay == 0.0f) {
    IGagActor::NextAction();
    return;
  }
  m_timer.Reset(delay, kNextActionEvent, this);
  // HandleEventOrMessage accepts only the event id noted here.
  m_pendingEvent = kNextActionEvent;
}

void Instance::StopGag() {
  EndGag();
  m_timer.Cancel();
  // With no pending id, a next-action event that still arrives after the stop is refused instead
  // of advancing a later gag.
  m_pendingEvent = 0;
}

bool Instance::HandleEventOrMessage(IEvent& event) {
  if (GetCurrentGag() == nullptr) return false;
  if (event.GetUID() != m_pendingEvent) return false;
  IGagActor::NextAction();
  return true;
}

bool Instance::GetAttachPointMatrix(unsigned int id, CMatrix& matrix) {
  if (m_mesh == nullptr) return false;
  // Only an image the mesh took (its models present) has checked attach points.
  StaticMesh* image = m_mesh->GetImage();
  if (image == nullptr || (m_mesh->GetModel(0) == nullptr && m_mesh->GetModel(1) == nullptr)) return false;
  const CStaticMesh::AttachPoint* points = CStaticMesh::AttachPoints(image);
  for (uint32_t i = 0; i < image->attachPointCount; ++i) {
    if (points[i].id == id) {
      // Copied as stored in the mesh, without the actor's world matrix; the first point with a
      // matching id wins, and on failure the output is untouched.
      matrix = points[i].matrix.Get();
      return true;
    }
  }
  return false;
}

void GameObjectInstance::GagComplete() {
  // Destruction is deferred, so the actor outlives this call and its slot stays in use until then.
  if (m_destroyOnCompletion != 0) MarkForDestruction(1);
}

// ---- The manager ---------------------------------------------------------------------

namespace {

// A bullet's impact effect (world/WorldSteps.h): a mesh actor playing the effect's gag
// at the impact, gone once the gag completes.
void SpawnImpactEffect(uint32_t effect, const CMatrix& impact) {
  GameObjectInstance* actor = Manager::AllocateMeshActor(effect, kDestroyOnCompletion, kAddToScene);
  if (actor == nullptr) return;
  // Placed before Execute, so the gag starts at the impact and not at the node's initial
  // transform.
  actor->SetTMLocalToWorld(impact);
  actor->Execute();
}

}  // namespace

// Bullet impacts play their effects through mesh actors from here on.
void Manager::InitClass() {
  // Set ahead of the early return, so a repeated call installs the hook again while keeping the
  // existing manager and pool.
  kestrel::world::g_steps.spawnImpactEffect = &SpawnImpactEffect;
  if (s_manager != nullptr) return;
  s_manager = new ManagerImpl;
  if (s_manager != nullptr) {
    s_manager->m_pool.Init("MeshActors", static_cast<int32_t>(sizeof(GameObjectInstance)), kPoolSize, 0.0f);
  }
}

void Manager::PostInit() {
  if (s_manager != nullptr) s_manager->BuildMeshes();
}

void Manager::Shutdown() {
  if (s_manager == nullptr) return;
  // Actors marked for destruction are destroyed here with the rest: their queue
  // entries go first, or a later flush of the queue would destroy them again.
  GameObjectFactory& pool = s_manager->m_pool;
  GameObjectFactory::Cursor cursor = pool.Begin();
  // The loop counts used slots, not slots visited: free ones have serial 0 and are skipped
  // uncounted. If the cursor meets used, free, used and two are in use, it stops after the third.
  for (int32_t seen = 0, used = pool.GetUsed(); seen < used; cursor.Next()) {
    const GameObjectSlotHeader* slot = cursor.Header();
    if (slot->serial == 0) continue;
    ++seen;
    // The pool holds nothing but these actors.
    if (slot->object != nullptr) CDestructorQueue::Withdraw(static_cast<GameObjectInstance*>(slot->object));
  }
  // Actors hold plain pointers to the definitions' meshes, so they must be gone before Clear
  // destroys those. The manager itself stays for the next level.
  pool.FreeAllObjects();
  s_manager->Clear();
}

CStaticMesh* Manager::GetStaticMesh(uint32_t id) { return s_manager != nullptr ? s_manager->Find(id) : nullptr; }

uint32_t Manager::GetDefinitionId(int index) {
  if (s_manager == nullptr || index < 0 || index >= s_manager->m_count) return 0;
  return s_manager->m_definitions[index].id;
}

GameObjectInstance* Manager::AllocateMeshActor(uint32_t gagId, int32_t completionAction, int32_t sceneAction) {
  if (s_manager == nullptr) return nullptr;
  GameObjectInstance* instance = nullptr;
  // The instance pointer stays null when the pool has no free slot.
  AllocGameObject(s_manager->m_pool, instance, gagId, completionAction, sceneAction);
  return instance;
}

void Manager::DeallocateMeshActor(GameObjectInstance* instance) {
  if (instance != nullptr) instance->MarkForDestruction(1);
}

int Manager::GetNumDefinitions() { return s_manager != nullptr ? s_manager->m_count : 0; }

GameObjectFactory* Manager::GetPool() { return s_manager != nullptr ? &s_manager->m_pool : nullptr; }

}  // namespace MeshActor
