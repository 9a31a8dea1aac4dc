/*
 * Follows a weapon upgrade station's reference through the level's resources: from the record's
 * modifier name to a weapon modifier, then from that modifier's TargetWeapon to a player weapon.
 * The first link that does not resolve is returned as a message; a record of another class or a
 * complete chain gives an empty string.
 */
#include "tools/writers/UpgradeStationCheck.h"

#include <cstdint>

#include "platform/arena/ByteSwap.h"
#include "script/triggers/LogicTriggerFields.h"
#include "tools/writers/LevelStreamFieldNames.h"
#include "tools/writers/SourceText.h"

namespace kestrel::tools {
namespace {

// Both id and type have to match, so a resource of another type under the same id is passed over.
const LevelStreamResource* FindResource(const LevelStreamDescription& stream, uint32_t id, uint32_t type) {
  for (const LevelStreamResource& resource : stream.resources) {
    if (resource.id == id && resource.type == type) return &resource;
  }
  return nullptr;
}

// The base name of a file name, as the game reads a name field: after the last '/' or
// '\', without the extension from the last '.'.
std::string BaseName(const std::string& name) {
  const size_t slash = name.find_last_of("/\\");
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  // Searched after the folders are gone, so a dot in a folder name cuts nothing: "v1.2/scope.xml"
  // gives "scope".
  const size_t dot = base.find_last_of('.');
  return dot == std::string::npos ? base : base.substr(0, dot);
}

// A one-word field's value, big-endian; 0 when the record has no such field.
uint32_t WordField(const LevelStreamResource& resource, uint32_t id) {
  for (const LevelStreamField& field : resource.fields) {
    if (field.id != id || field.data.size() < 4) continue;
    return LoadBE32(field.data.data());
  }
  return 0;
}

}  // namespace

std::string UpgradeStationFault(const PropertyRecordSource& record, const LevelStreamDescription& stream) {
  if (record.className != LogicTriggerField::kUpgradeStationClassName) return "";
  std::string modifierName;
  for (const PropertyValueSource& value : record.values) {
    // The field is matched as text against HexWord's spelling; when it occurs twice, the later
    // value counts.
    if (value.field == HexWord(LogicTriggerField::kUpgradeModifier)) modifierName = value.text;
  }
  const std::string station = "scriptobject " + record.name + " (" + LogicTriggerField::kUpgradeStationClassName + "): ";
  if (modifierName.empty()) return station + "names no weapon modifier (" + HexWord(LogicTriggerField::kUpgradeModifier) + "=text:NAME)";
  const uint32_t modifierType = LevelStreamId("WeaponModifierType");
  const LevelStreamResource* modifier = FindResource(stream, LevelStreamId(BaseName(modifierName)), modifierType);
  if (modifier == nullptr) return station + "weapon modifier " + modifierName + " is not among the level's weapon modifiers";
  // A modifier without that field yields 0, which is then looked up like any weapon id.
  const uint32_t weapon = WordField(*modifier, LevelStreamFieldId(modifierType, "TargetWeapon"));
  if (FindResource(stream, weapon, LevelStreamId("PlayerWeaponType")) == nullptr) {
    return station + "weapon modifier " + modifierName + " belongs to a weapon that is not among the level's first-person weapons";
  }
  return "";
}

}  // namespace kestrel::tools
