/*
 * Turns one SmartObjectSource into a flat list of level-stream records that refer to each other by
 * ids made from names. MakeSmartObjectResources builds the initial state with MeshState, lets
 * AddLevels add detail levels or skinning, has AddStage chain the stages, then adds the motion's
 * records and the definition. A link holds only if the suffix used to list a record (_State, _T,
 * _Rest and so on) equals the one used to make it. The parse functions read single option words
 * and write their outputs only once the whole word is accepted.
 */
#include "tools/writers/SmartObjectWriter.h"

#include "tools/writers/SourceText.h"
#include "vehicles/SmartObjectDefinition.h"
#include "vehicles/SmartObjectFields.h"

namespace kestrel::tools {
namespace {

namespace Field = SmartObjectField;

// The event the motion's end sends to the instance, and the transition text naming it.
constexpr const char* kMotionEndedEvent = "MotionEnded";
using StateFlags = SmartObject::Properties;

// The team label of the Axis side.
constexpr uint32_t kAxisTeamLabel = Field::kTeamLabels[1];

// A state drawing the static-mesh asset.
LevelStreamResource MeshState(const std::string& name, const SmartObjectSource& source) {
  // Shared by the initial, moving, resting and stage states, so a property set here appears in all
  // of them. What belongs to the initial state alone is added by MakeSmartObjectResources and
  // AddLevels.
  LevelStreamResource state;
  state.id = LevelStreamId(name);
  state.type = LevelStreamId("SOBStateType");
  state.fields.push_back(LevelStreamWords(Field::State::kMeshType, kLevelStreamIdKind, {Field::kMeshTypeLabels[0]}));
  state.fields.push_back(LevelStreamWords(Field::State::kStaticMesh, kLevelStreamIdKind, {LevelStreamId(source.mesh)}));
  for (const auto& [field, flag] : Field::State::kFlagFields) {
    // A havok object gets both the body flag and the havok-controlled flag; a merely solid one
    // gets the body flag only. Flags that are off are left out, not written as 0.
    const bool body = flag == StateFlags::kHasBody && (source.havok || source.solid);
    const bool dynamic = flag == StateFlags::kHavokControlled && source.havok;
    if (body || dynamic) state.fields.push_back(LevelStreamWords(field, kLevelStreamNumberKind, {1}));
  }
  if (source.solid) {
    state.fields.push_back(
        LevelStreamWords(Field::State::kCollisionGroups, kLevelStreamIdKind, {Field::kAllCollisionGroups}));
  }
  if (!source.collision.empty()) {
    state.fields.push_back(LevelStreamWords(Field::State::kShape, kLevelStreamIdKind, {Field::kShapeLabels[3]}));
    state.fields.push_back(
        LevelStreamWords(Field::State::kCollisionShape, kLevelStreamIdKind, {LevelStreamId(source.collision)}));
  }
  // A negative friction means none was chosen and the field is omitted. Other values index
  // kFrictionLabels directly, so they must lie within that table.
  if (source.friction >= 0) {
    state.fields.push_back(LevelStreamWords(Field::State::kFriction, kLevelStreamIdKind,
                                            {Field::kFrictionLabels[source.friction]}));
  }
  if (!source.rig.empty()) {
    state.fields.push_back(LevelStreamWords(Field::State::kRigId, kLevelStreamIdKind, {LevelStreamId(source.rig)}));
  }
  return state;
}

// Stage `index` (from 1) of the type: the threshold, the transition into it from the
// state before, and its state. The state before lists the transition.
void AddStage(const SmartObjectSource& source, size_t index, LevelStreamResource& before,
              std::vector<LevelStreamResource>& records, LevelStreamResource& definition) {
  // For a type named Crate, stage 1 gives the state Crate_Stage1, the transition Crate_Stage1_T
  // and, unless an event drives it, the threshold Crate_Stage1_At.
  const std::string name = source.name + "_Stage" + std::to_string(index);
  // A copy of the source with only the mesh changed, so that the stage's state keeps the body,
  // collision, friction and rig settings of the type.
  SmartObjectSource look = source;
  look.mesh = source.stages[index - 1].mesh;
  const SmartObjectSource::Stage& stage = source.stages[index - 1];
  const bool byEvent = !stage.event.empty();
  LevelStreamResource transition;
  transition.id = LevelStreamId(name + "_T");
  transition.type = LevelStreamId("SOBStateTransitionType");
  transition.fields.push_back(LevelStreamWords(Field::Transition::kTarget, kLevelStreamIdKind, {LevelStreamId(name)}));
  // Without an event of its own the transition waits for the stage's name, the same text the
  // threshold below carries as its event. The two must stay equal or the stage is never entered
  // through its hit points.
  transition.fields.push_back(LevelStreamText(Field::Transition::kEvent, byEvent ? stage.event : name));
  for (const std::string& statement : stage.actions) {
    transition.fields.push_back(LevelStreamText(Field::Transition::kAction, statement));
  }
  // Listing the transition in the previous state only makes the stages a sequence: stage 2 can be
  // reached from stage 1, not straight from the initial state.
  before.fields.push_back(LevelStreamWords(Field::State::kTransition, kLevelStreamIdKind, {transition.id}));
  definition.fields.push_back(LevelStreamWords(Field::Definition::kState, kLevelStreamIdKind, {LevelStreamId(name)}));
  if (!byEvent) {
    LevelStreamResource threshold;
    threshold.id = LevelStreamId(name + "_At");
    threshold.type = LevelStreamId("SOBHitPointThresholdType");
    threshold.fields.push_back(LevelStreamWords(Field::Threshold::kPercentage, kLevelStreamNumberKind,
                                                {static_cast<uint32_t>(stage.percentage)}));
    threshold.fields.push_back(LevelStreamText(Field::Threshold::kEvent, name));
    definition.fields.push_back(LevelStreamWords(Field::Definition::kThreshold, kLevelStreamIdKind, {threshold.id}));
    records.push_back(std::move(threshold));
  }
  records.push_back(std::move(transition));
  // The state must be the last record added, because the caller takes made.back() as the stage's
  // state.
  records.push_back(MeshState(name, look));
}

// The initial state's levels of detail: level 0 draws the type's mesh unless a level
// 0 is given; a later level of an index replaces an earlier one.
std::vector<SmartObjectSource::Level> LevelsOf(const SmartObjectSource& source) {
  // With the levels 1:a, 0:b, 1:c the list starts as 0:mesh, gains 1:a, and ends as 0:b, 1:c.
  // Replacing in place keeps one record per index, and so one id per index.
  std::vector<SmartObjectSource::Level> levels{{0, source.mesh}};
  for (const SmartObjectSource::Level& level : source.levels) {
    bool replaced = false;
    for (SmartObjectSource::Level& earlier : levels) {
      if (earlier.index == level.index) {
        earlier.mesh = level.mesh;
        replaced = true;
      }
    }
    if (!replaced) levels.push_back(level);
  }
  return levels;
}

// The LOD records of the initial state, listed by it; a skinned state's mesh type,
// skeleton and animation.
void AddLevels(const SmartObjectSource& source, LevelStreamResource& state, std::vector<LevelStreamResource>& records) {
  const bool skinned = !source.skeleton.empty();
  // A plain static state without levels keeps the single mesh field from MeshState and gets no LOD
  // records. A skinned one goes on even without levels, since its mesh is then named only by the
  // level 0 record.
  if (source.levels.empty() && !skinned) return;
  if (skinned) {
    // Label 1 is used when an animation is named and label 2 when there is none.
    const uint32_t meshType = Field::kMeshTypeLabels[source.animation.empty() ? 2 : 1];
    for (LevelStreamField& field : state.fields) {
      // Overwrites the field MeshState wrote, so that the state does not end up with two mesh
      // types.
      if (field.id == Field::State::kMeshType) field = LevelStreamWords(Field::State::kMeshType, kLevelStreamIdKind, {meshType});
    }
    // The static mesh field is dropped because the LOD records below name the mesh as a skinned
    // one.
    std::erase_if(state.fields, [](const LevelStreamField& field) { return field.id == Field::State::kStaticMesh; });
    state.fields.push_back(
        LevelStreamWords(Field::State::kSkeleton, kLevelStreamIdKind, {LevelStreamId(source.skeleton)}));
    if (!source.animation.empty()) state.fields.push_back(LevelStreamText(Field::State::kAnimationName, source.animation));
  }
  const std::string stateName = source.name + "_State";
  for (const SmartObjectSource::Level& level : LevelsOf(source)) {
    LevelStreamResource lod;
    lod.id = LevelStreamId(stateName + "_LOD" + std::to_string(level.index));
    lod.type = LevelStreamId("SOBLODLevelType");
    lod.fields.push_back(LevelStreamWords(Field::LodLevel::kIndex, kLevelStreamNumberKind,
                                          {static_cast<uint32_t>(level.index)}));
    lod.fields.push_back(LevelStreamWords(skinned ? Field::LodLevel::kSkinnedMesh : Field::LodLevel::kStaticMesh,
                                          kLevelStreamIdKind, {LevelStreamId(level.mesh)}));
    // The id is read before the record is moved away on the next step.
    state.fields.push_back(LevelStreamWords(Field::State::kLodLevel, kLevelStreamIdKind, {lod.id}));
    records.push_back(std::move(lod));
  }
}

}  // namespace

// Reads lod=INDEX:MESH with an index from 0 to 2: lod=1:barn gives level 1 and the mesh barn. The
// prefix test comes first, so a colon that is found lies at 4 or later and colon - 4 cannot wrap.
bool ParseSmartObjectLevel(const std::string& word, SmartObjectSource::Level& level) {
  const size_t colon = word.find(':');
  if (word.rfind("lod=", 0) != 0 || colon == std::string::npos || colon + 1 >= word.size()) return false;
  long long index = -1;
  if (!ParseNumber(word.substr(4, colon - 4), index) || index < 0 || index > 2) return false;
  level.index = static_cast<int>(index);
  level.mesh = word.substr(colon + 1);
  return true;
}

bool ParseSmartObjectStage(const std::string& word, SmartObjectSource::Stage& stage) {
  // Splits at the last colon, so a mesh name may itself contain one. In stage=wreck:50 the colon
  // is at 11, which gives the mesh wreck and 50 percent; a colon at 6 would mean an empty mesh
  // name and is refused.
  const size_t colon = word.rfind(':');
  if (word.rfind("stage=", 0) != 0 || colon == std::string::npos || colon <= 6) return false;
  long long percentage = -1;
  if (!ParseNumber(word.substr(colon + 1), percentage) || percentage < 0 || percentage > 100) return false;
  stage.mesh = word.substr(6, colon - 6);
  stage.percentage = static_cast<int>(percentage);
  return true;
}

bool ParseSmartObjectEventStage(const std::string& word, SmartObjectSource::Stage& stage) {
  // Splits at the first colon, unlike the percentage form: on=Open:door_b gives the event Open and
  // the mesh door_b, and later colons stay in the mesh name. A nonempty event is what makes
  // AddStage skip the threshold, so an empty one is refused.
  const size_t colon = word.find(':');
  if (word.rfind("on=", 0) != 0 || colon == std::string::npos || colon <= 3 || colon + 1 >= word.size()) return false;
  stage.event = word.substr(3, colon - 3);
  stage.mesh = word.substr(colon + 1);
  return true;
}

// Reads do=STAGE:KEYWORD[:REST] and turns the second colon into a space. do=2:Send:Open:Gate gives
// stage 2 and the statement "Send Open:Gate"; do=1:Hide gives just "Hide". Stages count from 1,
// and the number is not compared with the stages that exist, since this function does not see
// them.
bool ParseSmartObjectStatement(const std::string& word, size_t& stage, std::string& statement) {
  const size_t first = word.find(':');
  if (word.rfind("do=", 0) != 0 || first == std::string::npos) return false;
  long long number = 0;
  if (!ParseNumber(word.substr(3, first - 3), number) || number < 1) return false;
  const size_t second = word.find(':', first + 1);
  const std::string keyword = word.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
  if (keyword.empty()) return false;
  stage = static_cast<size_t>(number);
  statement = second == std::string::npos ? keyword : keyword + " " + word.substr(second + 1);
  return true;
}

// The result is an index into kEndModeLabels, which addMotion reads without a range check. A
// caller must therefore reject the -1 of an unknown word before storing it as endMode.
int SmartObjectEndMode(const std::string& word) {
  if (word == "once") return 0;
  if (word == "loop") return 1;
  if (word == "pingpong") return 2;
  return -1;
}

// Records come out as the LOD levels, the initial state, the stages' thresholds and transitions,
// the stages' states, the motion's records and last the definition. States are built early but
// moved into the list late, because later steps still add fields to them.
std::vector<LevelStreamResource> MakeSmartObjectResources(const SmartObjectSource& source) {
  const std::string stateName = source.name + "_State";
  const std::string restName = source.name + "_Rest";
  const std::string restedName = source.name + "_Rested";
  std::vector<LevelStreamResource> records;
  LevelStreamResource state = MeshState(stateName, source);
  // Put in front of the fields MeshState wrote, and only here, so that exactly one state is marked
  // as initial.
  state.fields.insert(state.fields.begin(), LevelStreamWords(Field::State::kInitial, kLevelStreamNumberKind, {1}));
  // These two flags are set on the initial state alone; the moving, resting and stage states do
  // not carry them.
  for (const auto& [field, flag] : Field::State::kFlagFields) {
    if ((flag == StateFlags::kTargetable && source.targetable) || (flag == StateFlags::kIrradiance && source.irradiance))
      state.fields.push_back(LevelStreamWords(field, kLevelStreamNumberKind, {1}));
  }
  if (source.targetable) {
    state.fields.push_back(LevelStreamWords(Field::State::kTeam, kLevelStreamIdKind, {kAxisTeamLabel}));
  }
  const std::string movingName = source.name + "_Moving";
  // There are three cases: no motion at all, a motion the initial state plays itself, and a motion
  // that waits for an event. Only the last needs a separate moving state and a transition into it.
  const bool movesOnEvent = !source.motion.empty() && !source.motionEvent.empty();
  // The state that plays the motion; its end leads to the resting state.
  const auto addMotion = [&](LevelStreamResource& moving) {
    moving.fields.push_back(LevelStreamWords(Field::State::kMotion, kLevelStreamIdKind, {LevelStreamId(source.motion)}));
    moving.fields.push_back(LevelStreamWords(Field::State::kMotionEndMode, kLevelStreamIdKind,
                                             {Field::kEndModeLabels[source.endMode]}));
    // The end event is stored as an id here, while the rested transition carries it as text. Both
    // come from kMotionEndedEvent, which keeps them matched.
    moving.fields.push_back(
        LevelStreamWords(Field::State::kEndEvent, kLevelStreamIdKind, {LevelStreamId(kMotionEndedEvent)}));
    moving.fields.push_back(
        LevelStreamWords(Field::State::kTransition, kLevelStreamIdKind, {LevelStreamId(restedName)}));
  };
  // The ids listed here and in addMotion belong to records built further down, so the conditions
  // there must match these or a state would refer to a transition that was not made.
  if (movesOnEvent) {
    state.fields.push_back(
        LevelStreamWords(Field::State::kTransition, kLevelStreamIdKind, {LevelStreamId(movingName + "_T")}));
  } else if (!source.motion.empty()) {
    addMotion(state);
  }
  // Affects the initial state only; the moving, resting and stage states draw the mesh MeshState
  // gave them, without LOD records.
  AddLevels(source, state, records);
  // Each stage's state follows the one before it.
  std::vector<LevelStreamResource> stageStates;
  std::vector<LevelStreamResource> stageRecords;
  LevelStreamResource stageFields;  // the definition's fields the stages add
  for (size_t index = 1; index <= source.stages.size(); ++index) {
    // The reference points into stageStates, so AddStage must finish with it before the push_back
    // below, which may move the elements.
    LevelStreamResource& before = index == 1 ? state : stageStates.back();
    std::vector<LevelStreamResource> made;
    AddStage(source, index, before, made, stageFields);
    // Takes out the stage's state, which the next stage still has to extend with its transition.
    // The records left in `made` are complete.
    stageStates.push_back(std::move(made.back()));
    made.pop_back();
    for (LevelStreamResource& record : made) stageRecords.push_back(std::move(record));
  }
  // Moved only now, because stage 1 adds its transition to this state during the loop.
  records.push_back(std::move(state));
  for (LevelStreamResource& record : stageRecords) records.push_back(std::move(record));
  for (LevelStreamResource& record : stageStates) records.push_back(std::move(record));
  if (movesOnEvent) {
    LevelStreamResource moving = MeshState(movingName, source);
    addMotion(moving);
    records.push_back(std::move(moving));
    LevelStreamResource start;
    start.id = LevelStreamId(movingName + "_T");
    start.type = LevelStreamId("SOBStateTransitionType");
    start.fields.push_back(LevelStreamWords(Field::Transition::kTarget, kLevelStreamIdKind, {LevelStreamId(movingName)}));
    start.fields.push_back(LevelStreamText(Field::Transition::kEvent, source.motionEvent));
    for (const std::string& statement : source.motionActions) {
      start.fields.push_back(LevelStreamText(Field::Transition::kAction, statement));
    }
    records.push_back(std::move(start));
  }
  if (!source.motion.empty()) {
    // The motion leads here once its end event arrives. This state has no motion field, so the
    // motion does not start again.
    records.push_back(MeshState(restName, source));
    LevelStreamResource rested;
    rested.id = LevelStreamId(restedName);
    rested.type = LevelStreamId("SOBStateTransitionType");
    rested.fields.push_back(LevelStreamWords(Field::Transition::kTarget, kLevelStreamIdKind, {LevelStreamId(restName)}));
    rested.fields.push_back(LevelStreamText(Field::Transition::kEvent, kMotionEndedEvent));
    records.push_back(std::move(rested));
  }

  LevelStreamResource definition;
  uint32_t givenId = 0;
  // A name such as @ID supplies the definition's own id. The other records still derive theirs
  // from the full name with its '@', and a name whose rest ParseWord refuses falls back to the
  // derived id.
  const bool idGiven = source.name.size() > 1 && source.name[0] == '@' && ParseWord(source.name.substr(1), givenId);
  definition.id = idGiven ? givenId : LevelStreamId(source.name);
  definition.type = LevelStreamId("SmartObjectType");
  definition.fields.push_back(LevelStreamText(Field::Definition::kName, source.name));
  definition.fields.push_back(
      LevelStreamWords(Field::Definition::kState, kLevelStreamIdKind, {LevelStreamId(stateName)}));
  if (movesOnEvent) {
    definition.fields.push_back(
        LevelStreamWords(Field::Definition::kState, kLevelStreamIdKind, {LevelStreamId(movingName)}));
  }
  if (!source.motion.empty()) {
    definition.fields.push_back(
        LevelStreamWords(Field::Definition::kState, kLevelStreamIdKind, {LevelStreamId(restName)}));
  }
  definition.fields.push_back(LevelStreamWords(Field::Definition::kFadeDistance, kLevelStreamNumberKind,
                                               {static_cast<uint32_t>(source.fadeDistance)}));
  // At most two distances are written, for levels 1 and 2, and further ones are ignored. The
  // hysteresis is written only along with a distance.
  if (!source.lodDistances.empty()) {
    static constexpr uint32_t kDistanceFields[2] = {Field::Definition::kLod1Distance, Field::Definition::kLod2Distance};
    for (size_t i = 0; i < source.lodDistances.size() && i < 2; ++i) {
      definition.fields.push_back(LevelStreamFloats(kDistanceFields[i], {source.lodDistances[i]}));
    }
    definition.fields.push_back(LevelStreamFloats(Field::Definition::kLodHysteresis, {source.lodHysteresis}));
  }
  // Appends what AddStage gathered in stage order, after the initial, moving and resting states.
  // For each stage that is its state, then its threshold if it has one.
  for (LevelStreamField& field : stageFields.fields) definition.fields.push_back(std::move(field));
  // Zero or negative hit points leave the field out, which also keeps a negative value from being
  // cast to a huge unsigned one.
  if (source.hitPoints > 0) {
    definition.fields.push_back(LevelStreamWords(Field::Definition::kMaxHitPoints, kLevelStreamNumberKind,
                                                 {static_cast<uint32_t>(source.hitPoints)}));
  }
  records.push_back(std::move(definition));
  return records;
}

}  // namespace kestrel::tools
