#include "tools/writers/SmartObjectWriter.h"

#include "tools/writers/SourceText.h"
#include "vehicles/SmartObjectFields.h"

namespace kestrel::tools {
namespace {

namespace Field = SmartObjectField;

// The event the motion's end sends to the instance, and the transition text naming it.
constexpr const char* kMotionEndedEvent = "MotionEnded";

// A state drawing the static-mesh asset.
LevelStreamResource MeshState(const std::string& name, const SmartObjectSource& source) {
  LevelStreamResource state;
  state.id = LevelStreamId(name);
  state.type = LevelStreamId("SOBStateType");
  state.fields.push_back(LevelStreamWords(Field::State::kMeshType, kLevelStreamIdKind, {Field::kMeshTypeLabels[0]}));
  state.fields.push_back(LevelStreamWords(Field::State::kStaticMesh, kLevelStreamIdKind, {LevelStreamId(source.mesh)}));
  if (source.havok) {
    for (const auto& [field, flag] : Field::State::kFlagFields) {
      if (flag == 0x1 || flag == 0x2) state.fields.push_back(LevelStreamWords(field, kLevelStreamNumberKind, {1}));
    }
  }
  return state;
}

}  // namespace

int SmartObjectEndMode(const std::string& word) {
  if (word == "once") return 0;
  if (word == "loop") return 1;
  if (word == "pingpong") return 2;
  return -1;
}

std::vector<LevelStreamResource> MakeSmartObjectResources(const SmartObjectSource& source) {
  const std::string stateName = source.name + "_State";
  const std::string restName = source.name + "_Rest";
  const std::string restedName = source.name + "_Rested";
  std::vector<LevelStreamResource> records;
  LevelStreamResource state = MeshState(stateName, source);
  state.fields.insert(state.fields.begin(), LevelStreamWords(Field::State::kInitial, kLevelStreamNumberKind, {1}));
  if (!source.motion.empty()) {
    state.fields.push_back(LevelStreamWords(Field::State::kMotion, kLevelStreamIdKind, {LevelStreamId(source.motion)}));
    state.fields.push_back(LevelStreamWords(Field::State::kMotionEndMode, kLevelStreamIdKind,
                                            {Field::kEndModeLabels[source.endMode]}));
    state.fields.push_back(
        LevelStreamWords(Field::State::kEndEvent, kLevelStreamIdKind, {LevelStreamId(kMotionEndedEvent)}));
    state.fields.push_back(
        LevelStreamWords(Field::State::kTransition, kLevelStreamIdKind, {LevelStreamId(restedName)}));
  }
  records.push_back(std::move(state));
  if (!source.motion.empty()) {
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
  const bool idGiven = source.name.size() > 1 && source.name[0] == '@' && ParseWord(source.name.substr(1), givenId);
  definition.id = idGiven ? givenId : LevelStreamId(source.name);
  definition.type = LevelStreamId("SmartObjectType");
  definition.fields.push_back(LevelStreamText(Field::Definition::kName, source.name));
  definition.fields.push_back(
      LevelStreamWords(Field::Definition::kState, kLevelStreamIdKind, {LevelStreamId(stateName)}));
  if (!source.motion.empty()) {
    definition.fields.push_back(
        LevelStreamWords(Field::Definition::kState, kLevelStreamIdKind, {LevelStreamId(restName)}));
  }
  definition.fields.push_back(LevelStreamWords(Field::Definition::kFadeDistance, kLevelStreamNumberKind,
                                               {static_cast<uint32_t>(source.fadeDistance)}));
  records.push_back(std::move(definition));
  return records;
}

}  // namespace kestrel::tools
