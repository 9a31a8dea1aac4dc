/*
 * Creates and frees the rigs and collections made at run time, and answers rig queries through a
 * path finder search with a small result cache. Single rigs sit on the manager's dynamic list,
 * while a collection's rigs belong to that collection and go with it. Both kinds point into the
 * loaded definitions and templates, so live objects must be destroyed before the records are
 * freed. Destroying a rig empties the cache through the rig's destructor, because cached results
 * hold rig pointers.
 */
#include "ai/rigs/RigManagerPrivate.h"

#include <new>

#include "ai/nav/PathfinderManager.h"
#include "ai/rigs/RigFields.h"
#include "ai/rigs/RuntimeRigSearchPathfinderStrategy.h"
#include "core/Print.h"
#include "core/VOP.h"
#include "scene/CScene.h"

namespace AI::RuntimeRig {

namespace Pathfinding = AI::Pathfinding;

namespace {

constinit RigManagerPrivate* s_rigManager = nullptr;

}  // namespace

bool RigManager::InitClass() {
  // A second call succeeds without registering the record types again.
  if (s_rigManager != nullptr) return true;
  s_rigManager = new RigManagerPrivate;
  if (s_rigManager == nullptr) return false;
  for (uint32_t type : {RigRecordType::kDefinition, RigRecordType::kEntry, RigRecordType::kExit,
                        RigRecordType::kTemplate, RigRecordType::kCollection, RigRecordType::kInstance}) {
    Vantor::ResourceManager::Register(s_rigManager, Vantor::ResourceManager::Id(type));
  }
  return true;
}

RigManager* RigManager::GetSingleton() { return s_rigManager; }

void RigManager::Startup() {
  if (s_rigManager != nullptr) s_rigManager->Fixup();
}

void RigManager::Reset() {
  if (s_rigManager != nullptr) s_rigManager->ResetLive();
}

void RigManager::Shutdown() {
  if (s_rigManager == nullptr) return;
  // Live rigs go first, as they point at definitions and template rigs that FreeAll releases. The
  // manager itself stays, so the singleton is still valid afterwards.
  s_rigManager->ResetLive();
  s_rigManager->FreeAll();
}

RigManagerPrivate::~RigManagerPrivate() {
  ResetLive();
  FreeAll();
  ClearQueryCache();
}

// ---------------------------------------------------------------- live rigs

RigInstancePrivate* RigManagerPrivate::PopDynamicRig() {
  // The new rig is on no list yet; the caller must link it to the dynamic list or to a collection,
  // or nothing will free it.
  auto* rig = new RigInstancePrivate;
  if (rig == nullptr) return nullptr;
  rig->SetRawFlags(RigFlags::kDynamic);
  return rig;
}

// Does not touch the dynamic list or a collection's list, so the caller must unlink the rig first.
void RigManagerPrivate::PushDynamicRig(RigInstancePrivate* rig) {
  rig->RemoveFromPathfinder();
  delete rig;
}

void RigManagerPrivate::PushCollection(RigCollectionPrivate* collection) {
  while (RigInstancePrivate* rig = collection->m_firstRig) {
    // The head moves on before the rig is deleted, because the link to the next one is stored in
    // the rig itself.
    collection->m_firstRig = rig->GetNextInCollection();
    PushDynamicRig(rig);
  }
  delete collection;
}

IRigInstance* RigManagerPrivate::CreateRig(uint32_t definitionName) {
  const RigDefinition* definition = GetRigDefinitionByName(definitionName);
  if (definition == nullptr) return nullptr;
  RigInstancePrivate* rig = PopDynamicRig();
  if (rig == nullptr) return nullptr;
  rig->SetDefinition(definition);
  // Adds the definition's flags to kDynamic instead of replacing it. SetRawFlags only stores the
  // bits; unlike SetFlags, it does not put the rig into the path finder's list.
  rig->SetRawFlags(rig->GetFlags() | definition->flags);
  rig->nextDynamic = m_dynamicRigs;
  if (m_dynamicRigs != nullptr) m_dynamicRigs->previousDynamic = rig;
  m_dynamicRigs = rig;
  return rig;
}

// A linear search that returns the first match, comparing the rig's own name id and not GetName,
// which gives the definition's name.
IRigInstance* RigManagerPrivate::GetLevelRig(uint32_t name) const {
  if (m_levelCollection == nullptr) return nullptr;
  for (IRigInstance* rig = m_levelCollection->GetFirstRig(); rig != nullptr; rig = m_levelCollection->GetNextRig(rig)) {
    if (static_cast<RigInstancePrivate*>(rig)->GetNameId() == name) return rig;
  }
  return nullptr;
}

// Meant for rigs from CreateRig; a collection's rigs are freed with their collection and must not
// be passed here. The destruction lock is not tested, so heeding it is up to the caller.
void RigManagerPrivate::DestroyRig(IRigInstance* instance) {
  if (instance == nullptr) return;
  auto* rig = static_cast<RigInstancePrivate*>(instance);
  if (rig->previousDynamic != nullptr) {
    rig->previousDynamic->nextDynamic = rig->nextDynamic;
  } else if (m_dynamicRigs == rig) {
    m_dynamicRigs = rig->nextDynamic;
  }
  if (rig->nextDynamic != nullptr) rig->nextDynamic->previousDynamic = rig->previousDynamic;
  rig->nextDynamic = rig->previousDynamic = nullptr;
  PushDynamicRig(rig);
}

// Copies in two passes: first every rig of the template collection, then the neighbour links. If
// A's right neighbour is B, B's copy may not exist yet when A is copied, so links have to wait
// until all copies are made.
IRigCollection* RigManagerPrivate::CreateCollection(uint32_t templateName) {
  RigCollectionPrivate* source = GetCollectionByName(templateName);
  if (source == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "Warning! AI::RuntimeRig::RigManagerPrivate::CreateCollection() - Unable to find CollisionTemplate "
                 "0x%X!\n",
                 templateName);
    return nullptr;
  }
  RigCollectionPrivate* collection = PopCollection();
  if (collection == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "Warning! AI::RuntimeRig::RigManagerPrivate::CreateCollection() - Out Of Collection Instances!\n");
    return nullptr;
  }
  collection->CopyRecordOf(*source);
  if (auto* node = new RigCollectionSceneNode(collection)) {
    collection->SetSceneNode(node);
    node->SetTMLocalToWorld(CMatrix(true));
    CScene::g_scene.Add(*node, nullptr);
  }
  // Linked before any rig is copied, so that DestroyCollection can unlink and free a half-filled
  // collection when a rig allocation fails.
  collection->nextLive = m_liveCollections;
  m_liveCollections = collection;
  for (RigInstancePrivate* original = source->m_firstRig; original != nullptr;
       original = original->GetNextInCollection()) {
    RigInstancePrivate* rig = PopDynamicRig();
    if (rig == nullptr) {
      PRINT_string(PRINT_CHANNEL_ALERT,
                   "Warning! AI::RuntimeRig::RigManagerPrivate::CreateCollection() - Out Of Rig Instances!\n");
      DestroyCollection(collection);
      return nullptr;
    }
    rig->SetDefinition(original->GetDefinition());
    CQuaternion rotation;
    original->GetRotation(rotation);
    rig->SetRotation(rotation);
    CVector3 position;
    original->GetPosition(position);
    // The raw setter keeps the template's position unchanged; SetPosition would transform it by
    // the template's frame once a template is set.
    rig->SetRawPosition(position);
    rig->SetNameId(original->GetNameId());
    rig->SetRawFlags((original->GetFlags() & ~RigFlags::kTemplate) | RigFlags::kDynamic);
    rig->SetTemplate(original);
    collection->PushRig(rig);
    // Overwritten by each new instance, so this pointer serves only the neighbour pass below and
    // must not be relied on later.
    original->SetLatestCopy(rig);
  }
  for (RigInstancePrivate* rig = collection->m_firstRig; rig != nullptr; rig = rig->GetNextInCollection()) {
    for (auto side : {IRigInstance::kLeftNeighbor, IRigInstance::kRightNeighbor}) {
      auto* neighbour = static_cast<RigInstancePrivate*>(rig->GetTemplateRig()->GetNeighbor(side));
      // Maps the template's neighbour to its copy in this instance; without this step the copies
      // would link to template rigs.
      rig->SetNeighbor(side, neighbour != nullptr ? neighbour->GetLatestCopy() : nullptr);
    }
  }
  return collection;
}

void RigManagerPrivate::DestroyCollection(IRigCollection* instance) {
  auto* collection = static_cast<RigCollectionPrivate*>(instance);
  if (collection == nullptr) return;
  // Walks the addresses of the links, so the head and a middle entry are unlinked in the same way.
  for (RigCollectionPrivate** link = &m_liveCollections; *link != nullptr; link = &(*link)->nextLive) {
    if (*link == collection) {
      *link = collection->nextLive;
      break;
    }
  }
  PushCollection(collection);
}

// Each call unlinks the current head, which is what ends these loops.
void RigManagerPrivate::ResetLive() {
  while (m_liveCollections != nullptr) DestroyCollection(m_liveCollections);
  while (m_dynamicRigs != nullptr) DestroyRig(m_dynamicRigs);
}

// ---------------------------------------------------------------- queries

void RigManagerPrivate::ClearQueryCache() {
  m_cache[0].valid = false;
  m_cache[1].valid = false;
}

// Matches position, radius and path cost exactly, with no tolerance. On a hit the query points
// into the cache entry's arrays instead of copying them, so the results last only until that entry
// is filled again.
bool RigManagerPrivate::FindInCache(RigQuery& query) const {
  for (const CacheEntry& entry : m_cache) {
    if (!entry.valid || !(entry.query.position == query.position) || entry.query.searchRadius != query.searchRadius ||
        entry.query.maxPathCost != query.maxPathCost)
      continue;
    query.resultRigs = const_cast<IRigInstance**>(entry.query.rigs);
    query.resultCosts = const_cast<float*>(entry.query.costs);
    query.resultCount = entry.query.resultCount;
    query.capacity = entry.query.capacity;
    return true;
  }
  return false;
}

int RigManagerPrivate::GetCacheFreeIndex() const {
  if (!m_cache[0].valid) return 0;
  if (!m_cache[1].valid) return 1;
  // Both entries are taken. Nothing is evicted, so further new queries are searched every time
  // until ClearQueryCache runs.
  return -1;
}

void RigManagerPrivate::SetQueryCache(int index, const RigQuery& query) {
  m_cache[index].query = query;
  m_cache[index].valid = true;
}

void RigManagerPrivate::RunQuery(RigQuery& query) {
  if (query.cacheUse == RigQuery::kMayUseCache) {
    // The cache key leaves out the rig type, so cacheable queries gather every type and one stored
    // result can serve them all; callers pick a type afterwards, for example with GetRigOfType.
    query.rigType = RigQuery::kAnyType;
    if (FindInCache(query)) return;
  }
  query.resultCount = 0;
  // An earlier cache hit may have left the result pointers on a cache entry, so a reused query
  // must be turned back to its own arrays before the search.
  query.PointAtOwnArrays();
  Pathfinding::RuntimeRigSearchPathfinderStrategy strategy(query);
  Pathfinding::PathfinderManager::Instance()->ExecuteStrategy(nullptr, strategy, 1);
  if (query.cacheUse != RigQuery::kMayUseCache) return;
  const int index = GetCacheFreeIndex();
  if (index >= 0) SetQueryCache(index, query);
}

uint32_t RigManagerPrivate::GetAssociatedAnimationPackage(uint32_t definitionName, AnimPackageType type) const {
  const RigDefinition* definition = GetRigDefinitionByName(definitionName);
  const int index = static_cast<int>(type);
  // The enum is converted to a plain int, so a cast value outside the array is possible and gives
  // 0.
  if (definition == nullptr || index < 0 || index >= RigDefinition::kNumAnimPackages) return 0;
  return definition->animPackages[index];
}

}  // namespace AI::RuntimeRig
