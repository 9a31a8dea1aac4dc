#pragma once
// The rig manager's implementation (ai/rigs/RigManager.h) and the handler of the six rig
// record types. Records live in arrays sized once from the counts the stream
// announces; look-ups by name are linear. Main thread, and the level load's worker.

#include <cstdint>

#include "ai/rigs/RigCollectionPrivate.h"
#include "ai/rigs/RigDefinition.h"
#include "ai/rigs/RigInstancePrivate.h"
#include "ai/rigs/RigManager.h"
#include "ai/rigs/RigQuery.h"
#include "anim/Skeleton.h"
#include "core/ClassAllocation.h"
#include "core/ResourceManager.h"

namespace AI::RuntimeRig {

class RigManagerPrivate : public RigManager, public Vantor::ResourceManager::Handler {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  // Bit of m_flags: the records are resolved.
  static constexpr uint32_t kFixedUp = 0x1;

  RigManagerPrivate() = default;
  ~RigManagerPrivate() override;

  // RigManager
  IRigCollection* CreateCollection(uint32_t templateName) override;
  void DestroyCollection(IRigCollection* collection) override;
  IRigInstance* CreateRig(uint32_t definitionName) override;
  void DestroyRig(IRigInstance* rig) override;
  IRigInstance* GetLevelRig(uint32_t name) const override;
  void RunQuery(RigQuery& query) override;
  void ClearQueryCache() override;
  void LockDestruction() override { m_destructionAllowed = false; }
  bool CanDestroy() const override { return m_destructionAllowed; }
  void UnLockDestruction() override { m_destructionAllowed = true; }
  void FixupStreamedAnimation() override;
  uint32_t GetAssociatedAnimationPackage(uint32_t definitionName, AnimPackageType type) const override;

  // Handler
  void Notify(const Vantor::ResourceManager::Id& type, const Vantor::ResourceManager::NotifyParams& params) override;
  bool BeginResource(const Vantor::ResourceManager::Id& type, int resource) override;
  void ProcessField(const Vantor::ResourceManager::Id& type, int resource,
                    const Vantor::ResourceManager::Field& field) override;
  void EndResource(const Vantor::ResourceManager::Id& type, int resource) override;

  // Level start, restart and end.
  void Fixup();
  void ResetLive();
  void FreeAll();

  const RigDefinition* GetRigDefinitionByName(uint32_t name) const;
  RigCollectionPrivate* GetCollectionByName(uint32_t name) const;
  RigCollectionPrivate* GetLevelCollection() const { return m_levelCollection; }
  // The loaded placed and template rigs, in load order.
  int GetNumLoadedRigs() const { return m_numRigsAdded; }
  RigInstancePrivate* GetLoadedRig(int index) const { return &m_rigs[index]; }
  int GetNumWaitingDefinitions() const { return m_numWaiting; }
  bool IsFixedUp() const { return (m_flags & kFixedUp) != 0; }

 private:
  // A rig record under construction.
  struct RigRecord {
    uint32_t nameId = 0;
    uint32_t definitionName = 0;
    uint32_t collectionName = 0;
    CVector3 position{0.0f, 0.0f, 0.0f};
    CQuaternion rotation{0.0f, 0.0f, 0.0f, 1.0f};
    uint32_t neighbourNames[2] = {0, 0};
    uint32_t flags = 0;
  };
  struct CacheEntry {
    RigQuery query;
    bool valid = false;
  };

  bool AllocateData();
  void ProcessDefinitionField(const Vantor::ResourceManager::Field& field);
  void ProcessAliasField(const Vantor::ResourceManager::Field& field, bool entry);
  // `record`: the record type's name, for refusals.
  void ProcessRigField(const Vantor::ResourceManager::Field& field, const char* record);
  void ProcessCollectionField(const Vantor::ResourceManager::Field& field);
  void LoadSkeleton(const Vantor::ResourceManager::Field& field);
  void AddRigDefinition();
  void AddAliasDefinition(bool entry);
  void AddCollection();
  void AddRig(uint32_t typeFlag);
  // False when the definition waits for streamed animation.
  bool FixupDefinition(RigDefinition& definition);
  // The alias's place and pose from its animation at the start (or end); false when
  // the animation cannot be queried.
  bool QueryAnimationInfo(const RigDefinition& definition, AliasDefinition& alias, bool atEnd);
  void ResolveNeighbours(RigCollectionPrivate& collection);
  RigDefinition* FindDefinition(uint32_t name);
  // Dynamic rigs: one allocation each, flag kDynamic set / unlinked and deleted.
  RigInstancePrivate* PopDynamicRig();
  void PushDynamicRig(RigInstancePrivate* rig);
  RigCollectionPrivate* PopCollection() { return new RigCollectionPrivate; }
  void PushCollection(RigCollectionPrivate* collection);
  bool FindInCache(RigQuery& query) const;
  int GetCacheFreeIndex() const;
  void SetQueryCache(int index, const RigQuery& query);

  uint32_t m_flags = 0;
  // Counts the stream announced.
  int m_numDefinitions = 0;
  int m_numEntries = 0;
  int m_numExits = 0;
  int m_numCollections = 0;
  int m_numTemplates = 0;
  int m_numPlaced = 0;
  int m_numRigs = 0;
  // Filled so far.
  int m_numDefinitionsAdded = 0;
  int m_entriesReserved = 0;
  int m_exitsReserved = 0;
  int m_numCollectionsAdded = 0;
  int m_numRigsAdded = 0;
  RigDefinition* m_definitions = nullptr;
  AliasDefinition* m_entries = nullptr;
  AliasDefinition* m_exits = nullptr;
  RigCollectionPrivate* m_collections = nullptr;
  RigInstancePrivate* m_rigs = nullptr;
  uint32_t* m_waiting = nullptr;  // definition indexes
  int m_numWaiting = 0;
  RigCollectionPrivate* m_liveCollections = nullptr;
  RigCollectionPrivate* m_levelCollection = nullptr;
  RigInstancePrivate* m_dynamicRigs = nullptr;
  bool m_dataAllocated = false;
  bool m_destructionAllowed = true;
  CacheEntry m_cache[2];
  // Records under construction.
  RigDefinition m_definition;
  AliasDefinition m_alias;
  RigRecord m_rig;
  RigCollectionPrivate m_collection;
  // The skeleton the animation queries pose.
  const ORVO::Character::SkeletonData* m_skeletonData = nullptr;
  ORVO::Character::Skeleton m_skeleton;
};

}  // namespace AI::RuntimeRig
