/*
 * Translates the words of a level source line into the typed property words that
 * MakePlacedObjectRecord turns into a record. Soldiers and player bodies share one class name and
 * are told apart by a role number, which CharacterWords adds right after the place, followed by
 * the type. A soldier's optional pairs are then checked one at a time and appended in the order
 * given, and the first bad one ends the work with an error.
 */
#include "tools/writers/PlacedCharacterWriter.h"

#include <cstdio>

#include "objects/SpawnNpc.h"
#include "script/services/PlacedCharacterFields.h"
#include "scriptobjects/PlacedTriggerFields.h"
#include "tools/writers/PlacedTriggerWriter.h"
#include "tools/writers/SourceText.h"

namespace kestrel::tools {
namespace {

constexpr int32_t kAllied = 1;
constexpr int32_t kAxis = 2;

// The placed-object words of a character: the place, then its role and type.
std::vector<std::string> CharacterWords(const std::vector<std::string>& place, int32_t role, const std::string& type) {
  std::vector<std::string> words = place;
  // A property word has the form KEY=KIND:VALUE, where the kind says how the value is to be
  // stored.
  words.push_back(HexWord(PlacedCharacterField::kRole) + "=int:" + std::to_string(role));
  words.push_back(std::string(NpcProperty::kType) + "=id:" + type);
  return words;
}

}  // namespace

bool MakePlacedSoldierRecord(const std::string& name, const std::string& type, const std::vector<std::string>& words,
                             PropertyRecordSource& record, std::string& error) {
  float number = 0.0f;
  for (size_t i = 0; i < 4; ++i) {
    // The numbers are parsed only to check them; the place is passed on as the original text. The
    // comma expression sets the error and then returns false.
    if (i >= words.size() || !ParseFloat(words[i], number)) return error = "npc " + name + " needs X Y Z HEADING", false;
  }
  int32_t role = PlacedCharacterField::kRoleSoldier;
  // The role is written ahead of the optional pairs, so spawn=later has to be found before the
  // main loop, wherever it stands on the line. The main loop then only rejects other spawn values.
  for (size_t i = 4; i < words.size(); ++i) {
    if (words[i] == "spawn=later") role = PlacedCharacterField::kRoleSoldierDefinition;
  }
  std::vector<std::string> out =
      CharacterWords(std::vector<std::string>(words.begin(), words.begin() + 4), role, type);
  for (size_t i = 4; i < words.size(); ++i) {
    std::string key, value;
    if (!SplitKeyValue(words[i], key, value) || value.empty()) {
      error = "npc value " + words[i] + " is not KEY=VALUE";
      return false;
    }
    if (key == "spawn") {
      if (value != "later") {
        error = "npc spawn " + value + " is not later";
        return false;
      }
    } else if (key == "team") {
      if (value != "allied" && value != "axis") {
        error = "npc team " + value + " is neither allied nor axis";
        return false;
      }
      out.push_back(HexWord(NpcProperty::kTeam) + "=int:" + std::to_string(value == "allied" ? kAllied : kAxis));
    } else if (key == "lookat") {
      if (value != "yes") {
        error = "npc lookat " + value + " is not yes";
        return false;
      }
      out.push_back(HexWord(NpcProperty::kLookAtTarget) + "=int:1");
    } else if (key == "groups") {
      // The comma-separated groups go on as one unsplit list value.
      out.push_back(HexWord(PlacedTriggerField::kGroups) + "=list:" + value);
    } else if (key == "parachute" || key == "drop" || key == "weapon" || key == "grenade" || key == "route" ||
               key == "squad" || key == "archetype" || key == "rig") {
      // The last arm catches whatever the condition above lets through, so a key added there
      // without its own arm here would be stored as the weapon.
      const char* property = key == "parachute"   ? NpcProperty::kParachuteType
                             : key == "grenade"   ? NpcProperty::kGrenade
                             : key == "archetype" ? NpcProperty::kArchetype
                             : key == "rig"       ? NpcProperty::kRigPoint
                             : key == "drop"    ? NpcProperty::kOnDeathDrop
                             : key == "route"   ? NpcProperty::kPatrolRoute
                             : key == "squad"   ? NpcProperty::kSquad
                                                : NpcProperty::kPrimaryWeapon;
      out.push_back(std::string(property) + "=id:" + value);
    } else {
      error = "unknown npc key " + key;
      return false;
    }
  }
  return MakePlacedObjectRecord(name, PlacedCharacterField::kClassName, out, record, error);
}

bool MakePlayerBodyRecord(const std::string& name, const std::string& type, PropertyRecordSource& record,
                          std::string& error) {
  // A body has no place of its own on its source line, so zeros fill the four place words.
  return MakePlacedObjectRecord(name, PlacedCharacterField::kClassName,
                                CharacterWords({"0", "0", "0", "0"}, PlacedCharacterField::kRolePlayerBody, type),
                                record, error);
}

// Collects names without judging the line: words that are not pairs are passed over, since
// MakePlacedSoldierRecord reports those. The character's own type comes first, and a name used
// twice is listed twice.
std::vector<std::string> PlacedCharacterTypeNames(const std::string& type, const std::vector<std::string>& words) {
  std::vector<std::string> names{type};
  for (const std::string& word : words) {
    std::string key, value;
    if (SplitKeyValue(word, key, value) && (key == "parachute" || key == "drop" || key == "route" || key == "archetype")) {
      names.push_back(value);
    }
  }
  return names;
}

}  // namespace kestrel::tools
