// The rig manager at level start and end: resolving the loaded records (alias places
// from their animations, neighbours by name), registering the level collection's rigs
// with the path finder, and freeing everything at the level's end.

#include "ai/rigs/RigManagerPrivate.h"
#include "anim/TaskFactory.h"
#include "core/VOP.h"

namespace AI::RuntimeRig {

namespace {

// The count must be the number of constructed elements, because each one is destroyed by hand
// before the block is freed. The pointer is taken by reference so that it ends up null and a
// second call does nothing.
template <typename T>
void DestroyArray(T*& array, int count) {
  if (array == nullptr) return;
  for (int i = 0; i < count; ++i) array[i].~T();
  VOP_free(array);
  array = nullptr;
}

}  // namespace

void RigManagerPrivate::Fixup() {
  m_numWaiting = 0;
  for (int i = 0; i < m_numDefinitionsAdded; ++i) {
    // Keeps the index of a definition whose animations are not ready yet, for
    // FixupStreamedAnimation to try again.
    if (!FixupDefinition(m_definitions[i]) && m_waiting != nullptr) m_waiting[m_numWaiting++] = static_cast<uint32_t>(i);
  }
  for (int i = 0; i < m_numCollectionsAdded; ++i) ResolveNeighbours(m_collections[i]);
  m_levelCollection = GetCollectionByName(kLevelCollection);
  if (m_levelCollection != nullptr) m_levelCollection->SetFlags(IRigCollection::kLevelCollectionFlag);
  m_flags |= kFixedUp;
}

void RigManagerPrivate::ResolveNeighbours(RigCollectionPrivate& collection) {
  for (RigInstancePrivate* rig = collection.GetFirstRigPrivate(); rig != nullptr; rig = rig->GetNextInCollection()) {
    CQuaternion rotation;
    rig->GetRotation(rotation);
    rotation.Normalize();
    rig->SetRotation(rotation);
    for (auto side : {IRigInstance::kLeftNeighbor, IRigInstance::kRightNeighbor}) {
      RigInstancePrivate* found = nullptr;
      // A name of 0 means no neighbour and skips the search. The search stays within the same
      // collection, the first match wins, and a name that is not found leaves that side null.
      const uint32_t name = rig->neighbourNames[side];
      for (RigInstancePrivate* other = collection.GetFirstRigPrivate(); name != 0 && other != nullptr;
           other = other->GetNextInCollection()) {
        if (other->GetNameId() == name) {
          found = other;
          break;
        }
      }
      rig->SetNeighbor(side, found);
    }
  }
}

// Returns false only for the streamed type, when an entry's animation exists but cannot be queried
// yet. An alias whose control does not exist is skipped and does not hold the definition back.
bool RigManagerPrivate::FixupDefinition(RigDefinition& definition) {
  if (definition.typeId == kPlayerInContextSceneType) return true;
  const bool streamed = definition.typeId == kAmbientInContextSceneType;
  bool ready = true;
  const uint32_t package = definition.animPackages[static_cast<int>(AnimPackageType::kEntryExit)];
  for (uint32_t i = 0; i < definition.UsableEntries(); ++i) {
    AliasDefinition& alias = definition.entries[i];
    if (!ORVO::Anim::Pose::TaskFactory::ControlExists(package, alias.animationId)) continue;
    if (QueryAnimationInfo(definition, alias, false)) {
      // The direction is added with OR, so a flag set from the record, such as 0x40, survives.
      alias.flags |= AliasDefinition::CalculateAliasDefinitionFlags(alias.position);
    } else if (streamed) {
      ready = false;
    }
  }
  // Exits of the streamed type are not resolved here.
  if (streamed) return ready;
  for (uint32_t i = 0; i < definition.UsableExits(); ++i) {
    AliasDefinition& alias = definition.exits[i];
    if (!ORVO::Anim::Pose::TaskFactory::ControlExists(package, alias.animationId)) continue;
    if (QueryAnimationInfo(definition, alias, true))
      alias.flags |= AliasDefinition::CalculateAliasDefinitionFlags(alias.position);
  }
  return ready;
}

void RigManagerPrivate::FixupStreamedAnimation() {
  int kept = 0;
  for (int i = 0; i < m_numWaiting; ++i) {
    const uint32_t index = m_waiting[i];
    // Compacts the list in place, which works because kept never runs ahead of i. With 2, 5, 7
    // waiting and 5 now ready, the list becomes 2, 7 and the count 2.
    if (!FixupDefinition(m_definitions[index])) m_waiting[kept++] = index;
  }
  m_numWaiting = kept;
}

void RigManagerPrivate::FreeAll() {
  ClearQueryCache();
  // Points at an element of the collection array freed below, so it must not outlive it.
  m_levelCollection = nullptr;
  // Placed and template rigs leave the path finder and their holders as they go.
  DestroyArray(m_rigs, m_numRigs);
  DestroyArray(m_collections, m_numCollections);
  DestroyArray(m_entries, m_numEntries);
  DestroyArray(m_exits, m_numExits);
  DestroyArray(m_definitions, m_numDefinitions);
  if (m_waiting != nullptr) VOP_free(m_waiting);
  m_waiting = nullptr;
  m_numWaiting = 0;
  m_skeleton.Bind(nullptr);
  m_skeletonData = nullptr;
  // The counts are cleared only after the arrays are gone, since DestroyArray needs them to know
  // how many elements to destroy. At zero they also leave the loops of Fixup with nothing to visit
  // until new records are loaded.
  m_numDefinitions = m_numEntries = m_numExits = m_numCollections = 0;
  m_numTemplates = m_numPlaced = m_numRigs = 0;
  m_numDefinitionsAdded = m_entriesReserved = m_exitsReserved = m_numCollectionsAdded = m_numRigsAdded = 0;
  m_dataAllocated = false;
  // Other manager flags keep their values.
  m_flags &= ~kFixedUp;
}

}  // namespace AI::RuntimeRig
