/*
 * Builds a level's smart-object definitions from its record stream. One handler per record type
 * fills a table sized from the announced count, and references between records wait as ids in
 * pending maps. When the last announced definition ends, or at FinishLoading, FixUp turns the ids
 * into pointers and marks each definition valid or refused; until then GetDefinition gives out
 * nothing. BuildMeshes looks up the meshes, skeletons and motions the records name.
 * DeleteDefinitions drops the whole set, so no pointer into the tables may be used after it.
 */
#include "vehicles/SmartObjectDefinition.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "anim/Skeleton.h"
#include "core/CRC32.h"
#include "core/Print.h"
#include "core/ResourceTypeHandlers.h"
#include "render/CStaticMesh.h"
#include "render/MotionData.h"
#include "scriptobjects/TriggerObject.h"
#include "vehicles/SmartObjectFields.h"

// Floats of the level's records are finite numbers, or refused where they are read.
using Vantor::ResourceManager::ReadFiniteFloat;

namespace SmartObject {
namespace {

namespace RM = Vantor::ResourceManager;
namespace Field = SmartObjectField;

// The position of a label in its table, or -1, which lets each caller choose its own default for
// an unknown label.
template <size_t N>
int LabelIndex(const uint32_t (&labels)[N], uint32_t label) {
  for (size_t i = 0; i < N; ++i) {
    if (labels[i] == label) return static_cast<int>(i);
  }
  return -1;
}

// The collision id of a state's collision group list: each listed group adds bits to
// a mask, and the complete mask names the id.
int32_t CollisionIdOfGroups(const RM::Field& field) {
  static constexpr uint32_t kGroupBits[][2] = {
      {0xC0BA51F5, 0x2},   {0x9FB57F53, 0x4},   {0x4D163001, 0x8},   {0x9F418371, 0x10},
      {0xCB41D8F7, 0x20},  {0x3A5D68A8, 0x40},  {0x3FD71A0D, 0x80},  {0xE84F776A, 0x100},
      {0x41531FEF, 0x200}, {0x83D1A4CA, 0x400}, {Field::kAllCollisionGroups, 0x7FE},
  };
  static constexpr uint32_t kMaskIds[][2] = {
      {0, 255},    {0x2, 19},   {0x4, 16},   {0x3C, 28},  {0x40, 18},  {0x44, 24},  {0x2C0, 27},
      {0x380, 25}, {0x3FC, 29}, {0x43C, 26}, {0x43E, 23}, {0x6C2, 22}, {0x7FC, 30},
  };
  uint32_t mask = 0;
  for (int i = 0; i < field.GetCount(); ++i) {
    for (const auto& group : kGroupBits) {
      // Bits are combined with OR, so a group listed twice changes nothing.
      if (group[0] == field.GetCRC(i)) mask |= group[1];
    }
  }
  // The whole mask must match an entry. No groups give 255; the groups with bits 0x4, 0x8, 0x10
  // and 0x20 make 0x3C and give 28; a mask without an entry, such as 0x7FE, gives 0.
  for (const auto& entry : kMaskIds) {
    if (entry[0] == mask) return static_cast<int32_t>(entry[1]);
  }
  return 0;
}

uint32_t TextCrc(const RM::Field& field) { return ZQ::CRC32::CalcString(field.GetString()); }

// Id 0 means no asset is named. The size is then left untouched, so callers set it to zero first.
StaticMesh* MeshAsset(uint32_t id, uint32_t* size) {
  return id != 0 ? static_cast<StaticMesh*>(Loading::ResourceManager::DefaultType::FindAsset(id, size)) : nullptr;
}

// A static mesh over the asset with the id; null (reported) when the level stream has
// no such asset.
std::unique_ptr<CStaticMesh> BuildMesh(uint32_t assetId, const char* owner, uint32_t ownerId,
                                       StaticMesh*& data) {
  uint32_t size = 0;
  // The image goes back to the caller through data as well, because the record must keep it until
  // ReleaseMesh frees it.
  data = MeshAsset(assetId, &size);
  char name[80];
  std::snprintf(name, sizeof name, "static-mesh asset %08X of smart-object %s %08X", assetId, owner, ownerId);
  if (data == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "SmartObject: %s is not in the level stream; no mesh is drawn\n", name);
    return nullptr;
  }
  return std::make_unique<CStaticMesh>(data, size, name);
}

// The track of the motion asset with the id; null (reported) when the level stream has
// no such asset or its block is damaged.
MotionData* FindMotion(uint32_t assetId, uint32_t stateId) {
  // Id 0 is not tested here; BuildMeshes calls this only for a state that names a motion.
  uint32_t size = 0;
  void* block = Loading::ResourceManager::DefaultType::FindAsset(assetId, &size);
  char name[80];
  std::snprintf(name, sizeof name, "motion asset %08X of smart-object state %08X", assetId, stateId);
  if (block == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "SmartObject: %s is not in the level stream; the state plays no motion\n", name);
    return nullptr;
  }
  return MotionData::CreateMotionData(static_cast<unsigned char*>(block), size, name);
}

// The skeleton of the asset with the id; null (reported) when the level stream has no
// such asset or its image is refused.
const ORVO::Character::SkeletonData* FindSkeleton(uint32_t assetId, uint32_t stateId) {
  uint32_t size = 0;
  void* image = Loading::ResourceManager::DefaultType::FindAsset(assetId, &size);
  char name[80];
  std::snprintf(name, sizeof name, "skeleton asset %08X of smart-object state %08X", assetId, stateId);
  const ORVO::Character::SkeletonData* skeleton =
      image != nullptr ? ORVO::Character::Skeleton::Load(image, size, name) : nullptr;
  // A missing asset and a refused image both end as null; the message tells them apart.
  if (skeleton == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "SmartObject: %s is %s; the state's skinned mesh is not posed\n", name,
                 image == nullptr ? "not in the level stream" : "refused");
  }
  return skeleton;
}

// The mesh was built over the image, so it goes first and the image after it. Clearing data keeps
// a second call from releasing the image twice.
void ReleaseMesh(std::unique_ptr<CStaticMesh>& mesh, StaticMesh*& data) {
  mesh.reset();
  if (data != nullptr) CStaticMesh::ReleaseImage(data);
  data = nullptr;
}

}  // namespace

// Each mesh is released together with its own image; a level that never got meshes has only nulls
// here, which ReleaseMesh accepts.
State::LOD::~LOD() {
  ReleaseMesh(staticMesh, staticMeshData);
  ReleaseMesh(skinnedMesh, skinnedMeshData);
}
State::~State() { ReleaseMesh(staticMesh, staticMeshData); }

// -1 when the state is not one of this definition's, null included.
int Definition::IndexOf(const State* state) const {
  const auto found = std::find(states.begin(), states.end(), state);
  return found != states.end() ? static_cast<int>(found - states.begin()) : -1;
}

// ---- Record tables ------------------------------------------------------------------------

template <class Record>
void RecordHandler<Record>::Notify(const RM::Id&, const RM::NotifyParams& params) {
  // A new announcement drops the earlier records. Every early return below leaves the announced
  // count at 0, so BeginResource then skips each record that follows.
  Clear();
  if (params.count <= 0) return;
  if (params.count > kMaxRecords) {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "SmartObject: the level stream announces %d %s records, more than the %d a level holds; none are kept\n",
                 params.count, m_kind, kMaxRecords);
    return;
  }
  // Allocated once at full size and never grown, so pointers to records hold until Clear. The
  // nothrow form gives null instead of an exception, which the test below relies on.
  m_records.reset(new (std::nothrow) Record[static_cast<size_t>(params.count)]);
  if (m_records == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "SmartObject: no memory for %d %s records; none are kept\n", params.count,
                 m_kind);
    return;
  }
  m_announced = params.count;
}

template <class Record>
bool RecordHandler<Record>::BeginResource(const RM::Id&, int resource) {
  // While this is null, ProcessField ignores the fields of a skipped record.
  m_current = nullptr;
  if (m_begun >= m_announced) {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "SmartObject: %s record %08X is beyond the %d the level stream announced; skipped\n",
                 m_kind, static_cast<uint32_t>(resource), m_announced);
    return false;
  }
  // Records are filled in the order they arrive, so the first m_begun entries are the ones in use.
  m_current = &m_records[static_cast<size_t>(m_begun++)];
  m_current->id = static_cast<uint32_t>(resource);
  return true;
}

template <class Record>
Record* RecordHandler<Record>::Find(uint32_t id) const {
  // Looks only at records that have begun; should two share an id, the first to arrive is found.
  for (int i = 0; i < m_begun; ++i) {
    if (m_records[static_cast<size_t>(i)].id == id) return &m_records[static_cast<size_t>(i)];
  }
  return nullptr;
}

template <class Record>
void RecordHandler<Record>::Clear() {
  // Runs the records' destructors, which release the meshes of states and LOD levels.
  m_records.reset();
  m_announced = 0;
  m_begun = 0;
  m_current = nullptr;
}

// The template's bodies live in this file, so each record type needs its instantiation here; a new
// type without one would fail to link.
template class RecordHandler<HitPointThresholdEvent>;
template class RecordHandler<State>;
template class RecordHandler<State::LOD>;
template class RecordHandler<State::Transition>;
template class RecordHandler<Definition>;

void HitPointThresholdHandler::ProcessField(const RM::Id&, int, const RM::Field& field) {
  if (m_current == nullptr) return;
  if (field.GetID() == Field::Threshold::kPercentage) m_current->percentage = static_cast<uint32_t>(field.GetInt32(0));
  // The event is given as text and kept as its CRC-32, the form in which TakeDamage raises it.
  if (field.GetID() == Field::Threshold::kEvent) m_current->eventId = TextCrc(field);
}

void StateHandler::ProcessField(const RM::Id&, int, const RM::Field& field) {
  State* state = m_current;
  if (state == nullptr) return;
  Properties& properties = state->properties;
  const uint32_t id = field.GetID();
  // Flags are only ever added: a field that is zero or absent leaves its bit as it was.
  for (const auto& [flagField, flag] : Field::State::kFlagFields) {
    if (id == flagField && field.GetInt32(0) != 0) properties.flags |= static_cast<uint16_t>(flag);
  }
  const uint32_t value = field.GetCRC(0);
  switch (id) {
    case Field::State::kInitial:
      if (field.GetInt32(0) != 0) properties.flags |= Properties::kInitialState;
      break;
    // The ids are kept in field order and resolved in FixUp, since the records they name may not
    // have arrived yet.
    case Field::State::kLodLevel: m_pendingLods[state].push_back(value); break;
    case Field::State::kTransition: m_pendingTransitions[state].push_back(value); break;
    case Field::State::kTeam: {
      // Maps the label's position to the stored team number: the second label gives 2 and the
      // third gives 1. An unknown label gives 0.
      static constexpr uint8_t kTeams[3] = {0, 2, 1};
      const int index = LabelIndex(Field::kTeamLabels, value);
      properties.team = index >= 0 ? kTeams[index] : 0;
      break;
    }
    case Field::State::kDensity: {
      const int index = LabelIndex(Field::kDensityLabels, value);
      // An unknown density label falls back to 2700.
      properties.density = index >= 0 ? Field::kDensityValues[index] : 2700.0f;
      break;
    }
    case Field::State::kFriction: {
      const int index = LabelIndex(Field::kFrictionLabels, value);
      // The label's position sets the value in quarters: position 3 gives 0.75, and an unknown
      // label counts as position 2, or 0.5.
      properties.friction = static_cast<float>(index >= 0 ? index : 2) * 0.25f;
      break;
    }
    case Field::State::kElasticity: {
      const int index = LabelIndex(Field::kElasticityLabels, value);
      // Steps of one half: position 2 gives 1.0, and an unknown label counts as position 1, or
      // 0.5.
      properties.elasticity = static_cast<float>(index >= 0 ? index : 1) * 0.5f;
      break;
    }
    case Field::State::kShape: {
      const int index = LabelIndex(Field::kShapeLabels, value);
      properties.shape = static_cast<uint8_t>(index >= 0 ? index : 2);
      break;
    }
    case Field::State::kCollisionShape:
    // Both fields write the same member, so the one read last wins.
    case Field::State::kCollisionShape2: properties.collisionShapeId = value; break;
    case Field::State::kMotion: properties.motionId = value; break;
    case Field::State::kMotionEndMode: {
      const int index = LabelIndex(Field::kEndModeLabels, value);
      properties.motionEndMode = static_cast<uint8_t>(index >= 0 ? index : 0);
      break;
    }
    case Field::State::kEndEvent: properties.endEvent = value; break;
    case Field::State::kMeshType: {
      int index = LabelIndex(Field::kMeshTypeLabels, value);
      // Two sets of labels name the same types in the same positions. Types are stored from 1, so
      // the first label gives 1; a label in neither set leaves the type unchanged.
      if (index < 0) index = LabelIndex(Field::kMeshTypeLabels2, value);
      if (index >= 0) state->meshType = index + 1;
      break;
    }
    case Field::State::kStaticMesh: state->staticMeshId = value; break;
    case Field::State::kSkeleton: state->skeletonId = value; break;
    // Takes the whole field rather than value, because the id depends on every group listed.
    case Field::State::kCollisionGroups: properties.collisionId = CollisionIdOfGroups(field); break;
    case Field::State::kRigId: properties.rigId = value; break;
    case Field::State::kAnimationName: state->animationName = field.GetString(); break;
    default: break;
  }
}

void LODLevelHandler::ProcessField(const RM::Id&, int, const RM::Field& field) {
  State::LOD* lod = m_current;
  if (lod == nullptr) return;
  switch (field.GetID()) {
    case Field::LodLevel::kStaticMesh: lod->staticMeshId = field.GetCRC(0); break;
    case Field::LodLevel::kSkinnedMesh: lod->skinnedMeshId = field.GetCRC(0); break;
    // The field may repeat; each texture is added in the order read.
    case Field::LodLevel::kTexture: lod->textureIds.push_back(field.GetCRC(0)); break;
    // Stored unchecked; FixUp refuses a state that lists a level with an index outside its three
    // slots.
    case Field::LodLevel::kIndex: lod->lodIndex = field.GetInt32(0); break;
    default: break;
  }
}

// Parses each line of the text as one statement and appends those that parse, so
// "DestroySelf\n\nStopEffectsPackage" adds two. A refused line is reported and left out while the
// others are kept, and the result is then false. Null text counts as success with nothing added.
bool State::Transition::AddStatements(const char* text) {
  if (text == nullptr) return true;
  bool allParsed = true;
  for (const char* line = text; *line != '\0';) {
    const char* end = line;
    while (*end != '\0' && *end != '\n') ++end;
    // Skips lines with no characters. A line of spaces goes on to Parse, which refuses it as
    // empty.
    if (end > line) {
      Statement statement;
      const std::string lineText(line, static_cast<size_t>(end - line));
      const StatementError error = statement.Parse(lineText.c_str());
      if (error == StatementError::kNone) {
        statements.push_back(std::move(statement));
      } else {
        PRINT_string(PRINT_CHANNEL_ALERT, "SmartObject: transition %08X: \"%.60s\": %s\n", id, lineText.c_str(),
                     StatementErrorText(error));
        allParsed = false;
      }
    }
    // Steps over the newline, or stays on the terminator so that the loop ends.
    line = *end == '\n' ? end + 1 : end;
  }
  return allParsed;
}

void StateTransitionHandler::ProcessField(const RM::Id&, int, const RM::Field& field) {
  State::Transition* transition = m_current;
  if (transition == nullptr) return;
  switch (field.GetID()) {
    // One target per transition: a repeated field replaces the earlier id.
    case Field::Transition::kTarget: m_pendingTargets[transition] = field.GetCRC(0); break;
    case Field::Transition::kEvent: transition->eventId = TextCrc(field); break;
    case Field::Transition::kAction:
      // Statements accumulate, so several action fields run on as one list in the order read.
      transition->AddStatements(field.GetString());
      break;
    default: break;
  }
}

// ---- Definitions ------------------------------------------------------------------------

DefinitionHandler::DefinitionHandler() : RecordHandler("definition") {
  // This object handles the definition records itself, and its members handle the record types
  // that definitions lead to.
  RM::Register(this, RM::Id("SmartObjectType"));
  RM::Register(&m_thresholds, RM::Id("SOBHitPointThresholdType"));
  RM::Register(&m_states, RM::Id("SOBStateType"));
  RM::Register(&m_lodLevels, RM::Id("SOBLODLevelType"));
  RM::Register(&m_transitions, RM::Id("SOBStateTransitionType"));
  RM::Register(&m_customProperties, RM::Id("SOBCustomPropertyType"));
}

DefinitionHandler::~DefinitionHandler() {
  // The list must match the registrations in the constructor. It runs before the member handlers
  // are destroyed, so the resource manager is not left with pointers to them.
  for (RM::Handler* handler : std::initializer_list<RM::Handler*>{this, &m_thresholds, &m_states, &m_lodLevels,
                                                                   &m_transitions, &m_customProperties}) {
    RM::Unregister(handler);
  }
}

void DefinitionHandler::Notify(const RM::Id& type, const RM::NotifyParams& params) {
  RecordHandler::Notify(type, params);
  // The maps are keyed by addresses of the records just freed, so they must not survive into the
  // new table.
  m_minHitListTemp.clear();
  m_pendingStates.clear();
  m_pendingThresholds.clear();
  // Closes GetDefinition until FixUp has run on the new records.
  m_fixedUp = false;
}

void DefinitionHandler::ProcessField(const RM::Id&, int, const RM::Field& field) {
  Definition* definition = m_current;
  if (definition == nullptr) return;
  namespace F = Field::Definition;
  switch (field.GetID()) {
    case F::kState: m_pendingStates[definition].push_back(field.GetCRC(0)); break;
    case F::kMaxHitPoints: definition->maxHitPoints = static_cast<uint32_t>(field.GetInt32(0)); break;
    case F::kMinimumHits:
      // The record holds only the id of a field on the minimum-hits object. With that object set
      // the value is read at once; otherwise the id waits for SetMinimumHits, so the two can
      // arrive in either order.
      if (m_SOBMinimumHits != nullptr) {
        definition->minimumDamage = static_cast<uint16_t>(m_SOBMinimumHits->GetProperty().GetInt(field.GetCRC(0)));
      } else {
        m_minHitListTemp[definition] = field.GetCRC(0);
      }
      break;
    case F::kFadeDistance: definition->fadeDistance = static_cast<float>(field.GetInt32(0)); break;
    case F::kThreshold: m_pendingThresholds[definition].push_back(field.GetCRC(0)); break;
    case F::kName: definition->name = field.GetString(); break;
    case F::kSpareInteger: definition->spareInteger = field.GetInt32(0); break;
    case F::kLod1Distance:
      ReadFiniteFloat(field, "SmartObjectType", definition->lod1Distance);
      // Counts the distances in use; a zero or negative one is stored but not counted.
      if (definition->lod1Distance > 0.0f) ++definition->lodDistanceCount;
      break;
    case F::kLod2Distance:
      ReadFiniteFloat(field, "SmartObjectType", definition->lod2Distance);
      if (definition->lod2Distance > 0.0f) ++definition->lodDistanceCount;
      break;
    case F::kLodHysteresis: ReadFiniteFloat(field, "SmartObjectType", definition->lodHysteresis); break;
    case F::kContactListener:
      if (field.GetInt32(0) != 0) definition->flags |= Definition::kContactListener;
      break;
    case F::kStayAwake:
      if (field.GetInt32(0) != 0) definition->flags |= Definition::kStayAwake;
      break;
    case F::kHardImpactSound: definition->hardImpactSound = TextCrc(field); break;
    case F::kSoftImpactSound: definition->softImpactSound = TextCrc(field); break;
    case F::kHardSlideSound: definition->hardSlideSound = TextCrc(field); break;
    case F::kSoftSlideSound: definition->softSlideSound = TextCrc(field); break;
    default: break;
  }
}

void DefinitionHandler::EndResource(const RM::Id&, int) {
  if (m_current == nullptr) return;
  m_current = nullptr;
  // Only the end of the last announced definition goes on. The other record types must have
  // arrived by then, because FixUp treats an absent one as missing.
  if (m_begun != m_announced) return;
  SysPrintMsg("Total counts for SOB data:\nSOBs:%d\nLODLevels:%d\nStates:%d\nStateTransitions:%d\n", m_begun,
              m_lodLevels.GetCount(), m_states.GetCount(), m_transitions.GetCount());
  FixUp();
}

void DefinitionHandler::FixUp() {
  // FixUp appends to the records' lists, so it must run once per load; this flag keeps
  // FinishLoading from running it again.
  m_fixedUp = true;
  // Transitions, then states, then definitions: a definition is refused when anything
  // it reaches names a missing record.
  std::map<const State*, bool> stateValid;
  for (int i = 0; i < m_transitions.GetCount(); ++i) {
    State::Transition* transition = m_transitions.At(i);
    const auto pending = m_transitions.m_pendingTargets.find(transition);
    // A transition without a target field, or whose target is unknown, keeps a null state; the
    // states that list it report that below.
    if (pending != m_transitions.m_pendingTargets.end()) transition->targetState = m_states.Find(pending->second);
  }
  for (int i = 0; i < m_states.GetCount(); ++i) {
    State* state = m_states.At(i);
    bool valid = true;
    // The [] lookup adds an empty list for a state with no transitions, which makes the loop do
    // nothing. The maps are cleared at the end of FixUp.
    for (uint32_t id : m_states.m_pendingTransitions[state]) {
      State::Transition* transition = m_transitions.Find(id);
      if (transition == nullptr || transition->targetState == nullptr) {
        PRINT_string(PRINT_CHANNEL_ALERT, "SmartObject: state %08X lists transition %08X, which %s\n", state->id, id,
                     transition == nullptr ? "is not in the level stream" : "leads to no state");
        valid = false;
        // The loop goes on after a bad entry, so one load reports every fault of the state.
        continue;
      }
      state->transitions.push_back(transition);
    }
    // Sorts the levels by their own index whatever order they were listed in; of two with the same
    // index, the later one stays.
    State::LOD* slots[3] = {};
    for (uint32_t id : m_states.m_pendingLods[state]) {
      State::LOD* lod = m_lodLevels.Find(id);
      if (lod == nullptr || lod->lodIndex < 0 || lod->lodIndex > 2) {
        PRINT_string(PRINT_CHANNEL_ALERT, "SmartObject: state %08X lists LOD level %08X, which %s\n", state->id, id,
                     lod == nullptr ? "is not in the level stream" : "has an index outside 0 to 2");
        valid = false;
        continue;
      }
      slots[lod->lodIndex] = lod;
    }
    // The per-frame update reads the body of a physics-driven state.
    const uint16_t flags = state->properties.flags;
    if ((flags & Properties::kHavokControlled) != 0 && (flags & Properties::kHasBody) == 0) {
      PRINT_string(PRINT_CHANNEL_ALERT, "SmartObject: state %08X is physics-driven but has no rigid body\n", state->id);
      valid = false;
    }
    // Levels up to the first empty slot.
    for (State::LOD* lod : slots) {
      // With only indices 0 and 2 listed, just level 0 is kept, so a position in lodLevels is
      // always the level's own index.
      if (lod == nullptr) break;
      state->lodLevels.push_back(lod);
    }
    stateValid[state] = valid;
  }
  for (int i = 0; i < m_begun; ++i) {
    Definition& definition = *At(i);
    // Must come before the check of the states, as it is what fills definition.states.
    definition.valid = FixUpDefinition(definition);
    if (definition.valid) {
      // A single bad state refuses the whole definition.
      for (const State* state : definition.states) definition.valid = definition.valid && stateValid[state];
    }
    if (!definition.valid) {
      PRINT_string(PRINT_CHANNEL_ALERT, "SmartObject: definition %08X (%s) is refused: its records are incomplete\n",
                   definition.id, definition.name.c_str());
    }
  }
  // All ids are now pointers, so the pending lists have served their purpose.
  m_pendingStates.clear();
  m_pendingThresholds.clear();
  m_states.m_pendingLods.clear();
  m_states.m_pendingTransitions.clear();
  m_transitions.m_pendingTargets.clear();
}

// Resolves the thresholds and states of one definition. It returns false if any is missing or
// there is no state, but carries on past each fault so that all are reported.
bool DefinitionHandler::FixUpDefinition(Definition& definition) {
  bool valid = true;
  for (uint32_t id : m_pendingThresholds[&definition]) {
    HitPointThresholdEvent* threshold = m_thresholds.Find(id);
    if (threshold == nullptr) {
      PRINT_string(PRINT_CHANNEL_ALERT,
                   "SmartObject: definition %08X lists hit-point threshold %08X, which is not in the level stream\n",
                   definition.id, id);
      valid = false;
      continue;
    }
    // Ascending percentage; equal percentages keep their order.
    const auto at = std::upper_bound(
        definition.thresholds.begin(), definition.thresholds.end(), threshold,
        [](const HitPointThresholdEvent* a, const HitPointThresholdEvent* b) { return a->percentage < b->percentage; });
    // Instance::TakeDamage walks this list backwards and stops at the first level not reached, so
    // it depends on the order. Adding 50 to 25 and 75 puts it between them.
    definition.thresholds.insert(at, threshold);
  }
  for (uint32_t id : m_pendingStates[&definition]) {
    State* state = m_states.Find(id);
    if (state == nullptr) {
      PRINT_string(PRINT_CHANNEL_ALERT,
                   "SmartObject: definition %08X lists state %08X, which is not in the level stream\n",
                   definition.id, id);
      valid = false;
      continue;
    }
    definition.states.push_back(state);
    // If several states carry the flag, the last one listed becomes the initial state. Having none
    // is not refused here.
    if ((state->properties.flags & Properties::kInitialState) != 0) definition.initialState = state;
  }
  if (definition.states.empty()) {
    PRINT_string(PRINT_CHANNEL_ALERT, "SmartObject: definition %08X has no state\n", definition.id);
    valid = false;
  }
  return valid;
}

void DefinitionHandler::FinishLoading() {
  // Does nothing when EndResource has already run FixUp or no definition arrived. Otherwise fewer
  // definitions came than were announced, and those that did are still resolved.
  if (m_fixedUp || m_begun == 0) return;
  PRINT_string(PRINT_CHANNEL_ALERT, "SmartObject: %d of the %d definition records the level stream announced arrived\n",
               m_begun, m_announced);
  FixUp();
}

Definition* DefinitionHandler::GetDefinition(uint32_t id) const {
  // Before FixUp the records hold unresolved ids, so none are given out.
  if (!m_fixedUp) return nullptr;
  Definition* definition = Find(id);
  // A refused definition looks the same to the caller as an unknown one.
  return definition != nullptr && definition->valid ? definition : nullptr;
}

// Works through every state and LOD record, whether or not a valid definition uses it. The null
// tests let it be called again without rebuilding what exists; an asset that was not found is
// looked up and reported once more.
void DefinitionHandler::BuildMeshes() {
  for (int i = 0; i < m_states.GetCount(); ++i) {
    State* state = m_states.At(i);
    if (state->staticMeshId != 0 && state->staticMesh == nullptr) {
      state->staticMesh = BuildMesh(state->staticMeshId, "state", state->id, state->staticMeshData);
    }
    // Unlike the meshes, the skeleton and the motion are kept as plain pointers, and a state whose
    // lookup fails simply goes without.
    if (state->skeletonId != 0 && state->skeleton == nullptr) state->skeleton = FindSkeleton(state->skeletonId, state->id);
    Properties& properties = state->properties;
    if (properties.motionId != 0 && properties.motion == nullptr) {
      properties.motion = FindMotion(properties.motionId, state->id);
    }
  }
  for (int i = 0; i < m_lodLevels.GetCount(); ++i) {
    State::LOD* lod = m_lodLevels.At(i);
    if (lod->staticMeshId != 0 && lod->staticMesh == nullptr) {
      lod->staticMesh = BuildMesh(lod->staticMeshId, "LOD level", lod->id, lod->staticMeshData);
    }
    if (lod->skinnedMeshId != 0 && lod->skinnedMesh == nullptr) {
      lod->skinnedMesh = BuildMesh(lod->skinnedMeshId, "LOD level", lod->id, lod->skinnedMeshData);
    }
  }
}

void DefinitionHandler::SetMinimumHits(const TriggerObject* property) {
  m_SOBMinimumHits = property;
  // Setting null keeps the waiting ids for a later object.
  if (property == nullptr) return;
  // Fills in the definitions read before the object was known; those read from now on take their
  // value directly in ProcessField.
  for (const auto& [definition, fieldId] : m_minHitListTemp) {
    definition->minimumDamage = static_cast<uint16_t>(property->GetProperty().GetInt(fieldId));
  }
  m_minHitListTemp.clear();
}

// Minimums already read stay in their definitions; later ones wait again in m_minHitListTemp.
void DefinitionHandler::ResetMinimumHits() { m_SOBMinimumHits = nullptr; }

void DefinitionHandler::DeleteDefinitions() {
  m_minHitListTemp.clear();
  // Frees the definitions; the pending maps below are keyed by record addresses and have to be
  // emptied along with the tables.
  Clear();
  m_thresholds.Clear();
  m_states.Clear();
  m_lodLevels.Clear();
  m_transitions.Clear();
  m_pendingStates.clear();
  m_pendingThresholds.clear();
  m_states.m_pendingLods.clear();
  m_states.m_pendingTransitions.clear();
  m_transitions.m_pendingTargets.clear();
  // GetDefinition answers null again until the next set has been through FixUp.
  m_fixedUp = false;
}

}  // namespace SmartObject
