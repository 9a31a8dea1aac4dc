#include "tools/writers/SmartObjectWriter.h"

#include "tools/writers/SourceText.h"
#include "vehicles/SmartObjectFields.h"

namespace kestrel::tools {
std::vector<LevelStreamResource> MakeSmartObjectResources(const SmartObjectSource& source) {
  namespace Field = SmartObjectField;
  const std::string stateName = source.name + "_State";
  LevelStreamResource state;
  state.id = LevelStreamId(stateName);
  state.type = LevelStreamId("SOBStateType");
  state.fields.push_back(LevelStreamWords(Field::State::kInitial, kLevelStreamNumberKind, {1}));
  state.fields.push_back(LevelStreamWords(Field::State::kMeshType, kLevelStreamIdKind, {Field::kMeshTypeLabels[0]}));
  state.fields.push_back(LevelStreamWords(Field::State::kStaticMesh, kLevelStreamIdKind, {LevelStreamId(source.mesh)}));
  if (source.havok) {
    for (const auto& [field, flag] : Field::State::kFlagFields) {
      if (flag == 0x1 || flag == 0x2) state.fields.push_back(LevelStreamWords(field, kLevelStreamNumberKind, {1}));
    }
  }

  LevelStreamResource definition;
  uint32_t givenId = 0;
  const bool idGiven = source.name.size() > 1 && source.name[0] == '@' && ParseWord(source.name.substr(1), givenId);
  definition.id = idGiven ? givenId : LevelStreamId(source.name);
  definition.type = LevelStreamId("SmartObjectType");
  definition.fields.push_back(LevelStreamText(Field::Definition::kName, source.name));
  definition.fields.push_back(
      LevelStreamWords(Field::Definition::kState, kLevelStreamIdKind, {LevelStreamId(stateName)}));
  definition.fields.push_back(LevelStreamWords(Field::Definition::kFadeDistance, kLevelStreamNumberKind,
                                               {static_cast<uint32_t>(source.fadeDistance)}));
  return {state, definition};
}

}  // namespace kestrel::tools
