#include "tools/writers/PlacedCharacterWriter.h"

#include "core/CRC32.h"
#include "core/MathFun.h"
#include "objects/SpawnNpc.h"
#include "script/PlacedCharacterFields.h"
#include "tools/writers/SourceText.h"

namespace kestrel::tools {
namespace {

using kestrel::core::kDegreesToRadians;
constexpr int32_t kAllied = 1;
constexpr int32_t kAxis = 2;

LevelStreamResource PlacedRecord(const std::string& name, int32_t role, const std::string& type) {
  LevelStreamResource resource;
  resource.id = LevelStreamId(name);
  resource.type = LevelStreamId("PlacedCharacter");
  resource.fields.push_back(
      LevelStreamWords(PlacedCharacterField::kRole, kLevelStreamNumberKind, {static_cast<uint32_t>(role)}));
  resource.fields.push_back(
      LevelStreamWords(ZQ::CRC32::CalcString(NpcProperty::kType), kLevelStreamIdKind, {LevelStreamId(type)}));
  return resource;
}

// A KEY=VALUE pair split at its first '='; false without one.
bool SplitPair(const std::string& pair, std::string& key, std::string& value) {
  const size_t equals = pair.find('=');
  if (equals == std::string::npos) return false;
  key = pair.substr(0, equals);
  value = pair.substr(equals + 1);
  return true;
}

}  // namespace

bool MakePlacedSoldierResource(const std::string& name, const std::string& type, const std::vector<std::string>& words,
                               LevelStreamResource& resource, std::string& error) {
  resource = PlacedRecord(name, PlacedCharacterField::kRoleSoldier, type);
  float place[4] = {};
  for (int i = 0; i < 4; ++i) {
    if (i >= static_cast<int>(words.size()) || !ParseFloat(words[static_cast<size_t>(i)], place[i])) {
      error = "npc " + name + " needs X Y Z HEADING";
      return false;
    }
  }
  resource.fields.push_back(LevelStreamFloats(PlacedCharacterField::kPosition, {place[0], place[1], place[2]}));
  resource.fields.push_back(LevelStreamFloats(PlacedCharacterField::kHeading, {place[3] * kDegreesToRadians}));
  for (size_t i = 4; i < words.size(); ++i) {
    std::string key, value;
    if (!SplitPair(words[i], key, value) || value.empty()) {
      error = "npc value " + words[i] + " is not KEY=VALUE";
      return false;
    }
    if (key == "team") {
      if (value != "allied" && value != "axis") {
        error = "npc team " + value + " is neither allied nor axis";
        return false;
      }
      resource.fields.push_back(LevelStreamWords(NpcProperty::kTeam, kLevelStreamNumberKind,
                                                 {static_cast<uint32_t>(value == "allied" ? kAllied : kAxis)}));
    } else if (key == "parachute" || key == "drop" || key == "weapon" || key == "route" || key == "squad") {
      const char* property = key == "parachute" ? NpcProperty::kParachuteType
                             : key == "drop"    ? NpcProperty::kOnDeathDrop
                             : key == "route"   ? NpcProperty::kPatrolRoute
                             : key == "squad"   ? NpcProperty::kSquad
                                                : NpcProperty::kPrimaryWeapon;
      resource.fields.push_back(
          LevelStreamWords(ZQ::CRC32::CalcString(property), kLevelStreamIdKind, {LevelStreamId(value)}));
    } else {
      error = "unknown npc key " + key;
      return false;
    }
  }
  return true;
}

LevelStreamResource MakePlayerBodyResource(const std::string& name, const std::string& type) {
  return PlacedRecord(name, PlacedCharacterField::kRolePlayerBody, type);
}

std::vector<std::string> PlacedCharacterTypeNames(const std::string& type, const std::vector<std::string>& words) {
  std::vector<std::string> names{type};
  for (const std::string& word : words) {
    std::string key, value;
    if (SplitPair(word, key, value) && (key == "parachute" || key == "drop" || key == "route")) {
      names.push_back(value);
    }
  }
  return names;
}

}  // namespace kestrel::tools
