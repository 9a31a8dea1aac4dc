// The rig manager as the handler of the level stream's rig records: counts announced
// first, arrays made on the first record, each record filed at its end.

#include <cmath>
#include <new>

#include "ai/rigs/RigFields.h"
#include "ai/rigs/RigManagerPrivate.h"
#include "anim/SoldierAnimationController.h"
#include "anim/data/SkeletonData.h"
#include "core/Print.h"
#include "core/ResourceTypeHandlers.h"
#include "core/StringTable.h"
#include "core/VOP.h"
#include "core/VirtualMemory.h"

namespace AI::RuntimeRig {

namespace RM = Vantor::ResourceManager;

namespace {

// OR-ed into the memory class flags when the array of rigs is made; the other arrays are allocated
// with flags 0.
constexpr uint32_t kRigArrayFlag = 0x80;

// Words a field holds.
int Words(const RM::Field& field) { return static_cast<int>(field.GetSize() / 4); }

// Three finite floats; a field with fewer words, or a value that is no finite number,
// leaves `out` as it was (the latter said on the alert channel, naming `record`).
bool ReadVector(const RM::Field& field, const char* record, CVector3& out) {
  // The size is checked before any word is read, so a short field leaves the default that
  // BeginResource set, without an alert from here.
  if (Words(field) < 3) return false;
  float point[3] = {out.x, out.y, out.z};
  if (!RM::ReadFinitePoint(field, record, point)) return false;
  // Written only once all three floats have passed, so a vector is never half updated.
  out = CVector3(point[0], point[1], point[2]);
  return true;
}

// Four finite floats x, y, z and minus w, as ReadVector takes them.
bool ReadRotation(const RM::Field& field, const char* record, CQuaternion& out) {
  if (Words(field) < 4) return false;
  float rotation[4] = {};
  if (!RM::ReadFiniteRotation(field, record, rotation)) return false;
  // A quaternion and its negative turn alike, so flipping w alone amounts to flipping x, y and z:
  // without the minus sign the result would be the inverse rotation. A stored (0, 0, 0, -1)
  // becomes (0, 0, 0, 1).
  out.Set(rotation[0], rotation[1], rotation[2], -rotation[3]);
  return true;
}

// The flag of a listed value; 0 for a value the table lacks.
template <size_t N>
uint32_t FlagOf(const RigFlagValue (&table)[N], uint32_t value) {
  for (const RigFlagValue& entry : table) {
    if (entry.value == value) return entry.flag;
  }
  return 0;
}

// Allocates and constructs `count` elements, or returns null for a count of 0 or less, a size
// beyond INT32_MAX or a failed allocation. Callers keep the null and check it before filing a
// record. `new T` without parentheses sets no value in a plain type such as uint32_t, so those
// elements must be written before they are read.
template <typename T>
T* MakeArray(int count, const char* label, uint32_t flags) {
  if (count <= 0) return nullptr;
  // The product is taken in 64 bits because the allocator is given a 32-bit size: 300,000,000
  // elements of 8 bytes make 2,400,000,000, which is above 2,147,483,647 and gives null instead of
  // wrapping to a wrong size.
  const int64_t bytes = static_cast<int64_t>(count) * static_cast<int64_t>(sizeof(T));
  if (bytes > INT32_MAX) return nullptr;
  void* block = VOP_alloc(label, static_cast<int32_t>(bytes), flags);
  if (block == nullptr) return nullptr;
  T* array = static_cast<T*>(block);
  for (int i = 0; i < count; ++i) new (&array[i]) T;
  return array;
}

// Name text for alert messages; the "?" keeps a null from reaching a %s when the string table
// lacks the name.
const char* NameOf(uint32_t name) {
  const char* text = System::StringTable::Find(name);
  return text != nullptr ? text : "?";
}

// The record types whose first record makes the arrays. They are the same six that Notify,
// ProcessField and EndResource switch on, so a new type has to be added here as well as there.
bool IsRigType(uint32_t type) {
  return type == RigRecordType::kDefinition || type == RigRecordType::kEntry || type == RigRecordType::kExit ||
         type == RigRecordType::kTemplate || type == RigRecordType::kCollection || type == RigRecordType::kInstance;
}

}  // namespace

// Adds up the announced counts, which AllocateData later uses as array sizes. Every count must
// arrive before the first rig record: the arrays are not made again, while the limits in the Add
// methods are these same counts. Several announcements of one type add up, and a negative count
// adds nothing.
void RigManagerPrivate::Notify(const RM::Id& type, const RM::NotifyParams& params) {
  const int count = params.count > 0 ? params.count : 0;
  switch (type.GetValue()) {
    case RigRecordType::kDefinition: m_numDefinitions += count; break;
    case RigRecordType::kEntry: m_numEntries += count; break;
    case RigRecordType::kExit: m_numExits += count; break;
    case RigRecordType::kCollection: m_numCollections += count; break;
    // Templates and placed rigs share the one m_rigs array, so each adds to m_numRigs besides its
    // own count: 3 templates and 40 instances need 43 places.
    case RigRecordType::kTemplate:
      m_numTemplates += count;
      m_numRigs += count;
      break;
    case RigRecordType::kInstance:
      m_numPlaced += count;
      m_numRigs += count;
      break;
    default: break;
  }
}

// Makes each array at its announced size. A type with no records, or an allocation that fails,
// leaves a null pointer, and the Add methods then skip such records with an alert; the result is
// true either way.
bool RigManagerPrivate::AllocateData() {
  // Set before the allocations, so BeginResource does not try again for later records even if one
  // of them failed.
  m_dataAllocated = true;
  m_definitions = MakeArray<RigDefinition>(m_numDefinitions, "RigDefinitions", 0);
  m_waiting = MakeArray<uint32_t>(m_numDefinitions, "RigDefinitionsWaiting", 0);
  m_entries = MakeArray<AliasDefinition>(m_numEntries, "RigEntries", 0);
  m_exits = MakeArray<AliasDefinition>(m_numExits, "RigExits", 0);
  m_collections = MakeArray<RigCollectionPrivate>(m_numCollections, "RigCollections", 0);
  const uint32_t rigFlags = static_cast<uint32_t>(VirtualMemory::GetSingleton().GetMemClass()) | kRigArrayFlag;
  m_rigs = MakeArray<RigInstancePrivate>(m_numRigs, "Rigs", rigFlags);
  return true;
}

// Starts a record: makes the arrays on the first rig record, then clears all four scratch records
// whatever the type. ProcessField fills the scratch record and EndResource files it, so a field
// absent from this record keeps its default and not the previous record's value.
bool RigManagerPrivate::BeginResource(const RM::Id& type, int resource) {
  if (!m_dataAllocated && IsRigType(type.GetValue())) AllocateData();
  // The resource number is the record's name; the cast keeps its bits, so names with the top bit
  // set arrive intact.
  const uint32_t name = static_cast<uint32_t>(resource);
  m_definition = RigDefinition{};
  m_definition.nameId = name;
  m_alias = AliasDefinition{};
  m_rig = RigRecord{};
  m_rig.nameId = name;
  m_collection.CopyRecordOf(RigCollectionPrivate{});
  m_collection.nameId = name;
  return true;
}

// Passes a field to the scratch record of its type. Entries and exits share m_alias, and templates
// and instances share m_rig; that works because each record is filed before the next one begins.
void RigManagerPrivate::ProcessField(const RM::Id& type, int, const RM::Field& field) {
  switch (type.GetValue()) {
    case RigRecordType::kDefinition: ProcessDefinitionField(field); break;
    case RigRecordType::kEntry: ProcessAliasField(field, true); break;
    case RigRecordType::kExit: ProcessAliasField(field, false); break;
    case RigRecordType::kTemplate: ProcessRigField(field, "RuntimeRigTemplateType"); break;
    case RigRecordType::kInstance: ProcessRigField(field, "RuntimeRigInstanceType"); break;
    case RigRecordType::kCollection: ProcessCollectionField(field); break;
    default: break;
  }
}

void RigManagerPrivate::ProcessDefinitionField(const RM::Field& field) {
  const uint32_t id = field.GetID();
  if (id == RigDefinitionField::kType) {
    m_definition.typeId = field.GetCRC(0);
  } else if (id == RigDefinitionField::kRadius) {
    RM::ReadFiniteFloat(field, "RuntimeRigDefinitionType", m_definition.radius);
  } else if (id == RigDefinitionField::kEntryCount) {
    m_definition.declaredEntries = field.GetInt32(0) > 0 ? static_cast<uint32_t>(field.GetInt32(0)) : 0;
  } else if (id == RigDefinitionField::kExitCount) {
    m_definition.declaredExits = field.GetInt32(0) > 0 ? static_cast<uint32_t>(field.GetInt32(0)) : 0;
  } else if (id == RigDefinitionField::kPlayerCollision) {
    // The flag is only ever set here; a zero relies on BeginResource having cleared the flags.
    if (field.GetInt32(0) != 0) m_definition.flags |= RigDefinition::kPlayerCollisionFlag;
  } else if (id == RigDefinitionField::kProtocols[0] || id == RigDefinitionField::kProtocols[1]) {
    for (int i = 0; i < field.GetCount(); ++i) {
      // Each listed protocol adds its flag, and both protocol fields add to the same flags. An
      // unknown value is reported and adds 0, so the rest of the list still counts.
      const uint32_t flag = FlagOf(kProtocolValues, field.GetCRC(i));
      if (flag == 0) {
        PRINT_string(PRINT_CHANNEL_ALERT, "RigResourceHandler::ProcessField(), unsupported protocol in RIG '%s' )\n",
                     NameOf(m_definition.nameId));
      }
      m_definition.flags |= flag;
    }
  } else if (id == RigDefinitionField::kSkeleton) {
    LoadSkeleton(field);
  } else {
    // Any other id is compared with the animation package ids, one per slot; an id that matches
    // none is ignored.
    for (int i = 0; i < RigDefinition::kNumAnimPackages; ++i) {
      if (id == RigDefinitionField::kAnimPackages[i]) m_definition.animPackages[i] = field.GetCRC(0);
    }
  }
}

// The manager holds one skeleton for all rigs. The first definition whose skeleton loads supplies
// it and later ones are ignored; when the asset is missing or the load fails, m_skeletonData stays
// null and the next definition's field tries again.
void RigManagerPrivate::LoadSkeleton(const RM::Field& field) {
  if (m_skeletonData != nullptr) return;
  uint32_t size = 0;
  void* asset = Loading::ResourceManager::DefaultType::FindAsset(field, &size);
  if (asset == nullptr) return;
  m_skeletonData = ORVO::Character::Skeleton::Load(asset, size, "rig skeleton");
  if (m_skeletonData == nullptr) return;
  m_skeleton.Bind(m_skeletonData);
  m_skeleton.SetScale(SoldierAnimationController::GetSoldierSkeletonScale());
}

void RigManagerPrivate::ProcessAliasField(const RM::Field& field, bool entry) {
  const char* record = entry ? "RuntimeRigEntryDefinitionType" : "RuntimeRigExitDefinitionType";
  switch (field.GetID()) {
    case RigAliasField::kDefinition: m_alias.definitionName = field.GetCRC(0); break;
    case RigAliasField::kPosition: ReadVector(field, record, m_alias.position); break;
    case RigAliasField::kRotation: ReadRotation(field, record, m_alias.rotation); break;
    case RigAliasField::kPose: m_alias.poseId = field.GetCRC(0); break;
    case RigAliasField::kAnimation: m_alias.animationId = field.GetCRC(0); break;
    case RigAliasField::kEntryFlag:
      // Only entry records take this flag; in an exit record the field is ignored.
      if (entry && field.GetInt32(0) != 0) m_alias.flags |= AliasDefinition::kRecordFlag;
      break;
    default: break;
  }
}

void RigManagerPrivate::ProcessRigField(const RM::Field& field, const char* record) {
  switch (field.GetID()) {
    case RigInstanceField::kDefinition: m_rig.definitionName = field.GetCRC(0); break;
    case RigInstanceField::kCollection: m_rig.collectionName = field.GetCRC(0); break;
    case RigInstanceField::kPosition: ReadVector(field, record, m_rig.position); break;
    case RigInstanceField::kRotation: ReadRotation(field, record, m_rig.rotation); break;
    case RigInstanceField::kNeighbour:
      // Word 0 is the neighbour's name and word 1 the side it stands on, so a shorter field is
      // ignored. A side that is neither left nor right is ignored too, and a second field for the
      // same side replaces the first.
      if (Words(field) < 2) break;
      if (field.GetCRC(1) == RigInstanceField::kLeftSide) m_rig.neighbourNames[IRigInstance::kLeftNeighbor] = field.GetCRC(0);
      if (field.GetCRC(1) == RigInstanceField::kRightSide) m_rig.neighbourNames[IRigInstance::kRightNeighbor] = field.GetCRC(0);
      break;
    case RigInstanceField::kVisibility:
      // Values add up as the protocols do, but an unknown one is passed over without an alert.
      for (int i = 0; i < field.GetCount(); ++i) m_rig.flags |= FlagOf(kVisibilityValues, field.GetCRC(i));
      break;
    default: break;
  }
}

void RigManagerPrivate::ProcessCollectionField(const RM::Field& field) {
  switch (field.GetID()) {
    case RigCollectionField::kRadius:
      RM::ReadFiniteFloat(field, "RuntimeRigCollectionType", m_collection.radius);
      break;
    case RigCollectionField::kFlag:
      if (field.GetInt32(0) != 0) m_collection.m_flags |= IRigCollection::kReregisterOnMove;
      break;
    case RigCollectionField::kRigCount: m_collection.rigCount = static_cast<uint32_t>(field.GetInt32(0)); break;
    default: break;
  }
}

// Files the finished scratch record. Aliases look up their definition, and rigs their definition
// and collection, at this moment, so definitions and collections must come earlier in the stream
// than the records that name them.
void RigManagerPrivate::EndResource(const RM::Id& type, int) {
  switch (type.GetValue()) {
    case RigRecordType::kDefinition: AddRigDefinition(); break;
    case RigRecordType::kEntry: AddAliasDefinition(true); break;
    case RigRecordType::kExit: AddAliasDefinition(false); break;
    case RigRecordType::kTemplate: AddRig(RigFlags::kTemplate); break;
    case RigRecordType::kInstance: AddRig(RigFlags::kStatic); break;
    case RigRecordType::kCollection: AddCollection(); break;
    default: break;
  }
}

void RigManagerPrivate::AddRigDefinition() {
  if (m_definitions == nullptr || m_numDefinitionsAdded >= m_numDefinitions) {
    PRINT_string(PRINT_CHANNEL_ALERT, "RigManager: rig definition %08X is beyond the %d announced; skipped\n",
                 m_definition.nameId, m_numDefinitions);
    return;
  }
  RigDefinition& definition = m_definitions[m_numDefinitionsAdded++];
  definition = m_definition;
  // The definition's slices of the alias arrays: its declared counts, as far as the
  // arrays reach.
  const auto reserve = [](uint32_t declared, int& reserved, int total) {
    const uint32_t room = reserved < total ? static_cast<uint32_t>(total - reserved) : 0u;
    const uint32_t taken = declared < room ? declared : room;
    reserved += static_cast<int>(taken);
    return taken;
  };
  // The slice's start must be taken before reserve() moves the mark on; after it, the pointer
  // would name the following definition's slice.
  definition.entries = m_entries != nullptr ? &m_entries[m_entriesReserved] : nullptr;
  definition.entryCapacity = reserve(definition.declaredEntries, m_entriesReserved, m_numEntries);
  definition.exits = m_exits != nullptr ? &m_exits[m_exitsReserved] : nullptr;
  definition.exitCapacity = reserve(definition.declaredExits, m_exitsReserved, m_numExits);
  definition.entriesAdded = 0;
  definition.exitsAdded = 0;
}

// Puts the alias in the next free place of its definition's slice, in order of arrival. An alias
// whose definition is not filed yet, or that exceeds the slice, is reported and dropped.
void RigManagerPrivate::AddAliasDefinition(bool entry) {
  RigDefinition* definition = FindDefinition(m_alias.definitionName);
  const char* kind = entry ? "entry" : "exit";
  if (definition == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "RigManager: %s alias of rig definition %08X, which is not loaded; skipped\n",
                 kind, m_alias.definitionName);
    return;
  }
  uint32_t& added = entry ? definition->entriesAdded : definition->exitsAdded;
  const uint32_t capacity = entry ? definition->entryCapacity : definition->exitCapacity;
  AliasDefinition* slice = entry ? definition->entries : definition->exits;
  // The capacity may be smaller than the declared count, and this check keeps one definition's
  // aliases out of its neighbour's slice.
  if (slice == nullptr || added >= capacity) {
    PRINT_string(PRINT_CHANNEL_ALERT, "RigManager: rig definition %08X has more %s aliases than it declares; skipped\n",
                 definition->nameId, kind);
    return;
  }
  AliasDefinition& alias = slice[added++];
  alias = m_alias;
  // Set after the copy, which would overwrite it. The pointer stays good because m_definitions is
  // made once at full size and filed definitions do not move.
  alias.definition = definition;
}

void RigManagerPrivate::AddCollection() {
  if (m_collections == nullptr || m_numCollectionsAdded >= m_numCollections) {
    PRINT_string(PRINT_CHANNEL_ALERT, "RigManager: rig collection %08X is beyond the %d announced; skipped\n",
                 m_collection.nameId, m_numCollections);
    return;
  }
  m_collections[m_numCollectionsAdded++].CopyRecordOf(m_collection);
}

void RigManagerPrivate::AddRig(uint32_t typeFlag) {
  if (m_rigs == nullptr || m_numRigsAdded >= m_numRigs) {
    PRINT_string(PRINT_CHANNEL_ALERT, "RigManager: rig %08X is beyond the %d announced; skipped\n", m_rig.nameId,
                 m_numRigs);
    return;
  }
  // Both lookups come before a place is taken, so a skipped rig uses up none of m_rigs.
  const RigDefinition* definition = GetRigDefinitionByName(m_rig.definitionName);
  RigCollectionPrivate* collection = GetCollectionByName(m_rig.collectionName);
  if (definition == nullptr || collection == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "RigManager: rig %08X names a %s that is not loaded (%08X); skipped\n",
                 m_rig.nameId, definition == nullptr ? "definition" : "collection",
                 definition == nullptr ? m_rig.definitionName : m_rig.collectionName);
    return;
  }
  RigInstancePrivate& rig = m_rigs[m_numRigsAdded++];
  rig.SetNameId(m_rig.nameId);
  rig.SetRawPosition(m_rig.position);
  rig.SetRotation(m_rig.rotation);
  // Neighbours are kept as names here, since a neighbour may be filed later than this rig.
  rig.neighbourNames[0] = m_rig.neighbourNames[0];
  rig.neighbourNames[1] = m_rig.neighbourNames[1];
  rig.SetDefinition(definition);
  // The rig's flags join three sources: visibility from its record, template or static from its
  // record type, and the definition's protocol and collision flags. The last are copied now, so a
  // later change to the definition does not reach this rig.
  rig.SetRawFlags(m_rig.flags | typeFlag | definition->flags);
  // The collection is given a pointer into m_rigs, so the array must not be moved while the
  // collection uses it.
  collection->PushRig(&rig);
}

// Looks only at filed definitions, so with a null array the count is 0 and nothing is read. If two
// definitions share a name, the first one filed is found.
RigDefinition* RigManagerPrivate::FindDefinition(uint32_t name) {
  for (int i = 0; i < m_numDefinitionsAdded; ++i) {
    if (m_definitions[i].nameId == name) return &m_definitions[i];
  }
  return nullptr;
}

const RigDefinition* RigManagerPrivate::GetRigDefinitionByName(uint32_t name) const {
  // The cast only lets the const lookup share FindDefinition, which changes nothing.
  return const_cast<RigManagerPrivate*>(this)->FindDefinition(name);
}

// Searches the filed collections in order; the first with the name wins, and null means none has
// been filed yet.
RigCollectionPrivate* RigManagerPrivate::GetCollectionByName(uint32_t name) const {
  for (int i = 0; i < m_numCollectionsAdded; ++i) {
    if (m_collections[i].nameId == name) return &m_collections[i];
  }
  return nullptr;
}

}  // namespace AI::RuntimeRig
