/*
 * Turns the words of a squad or objective line into FIELD=KIND:VALUE property words and passes
 * them to MakePlacedObjectRecord. TranslateWords does the shared work: it looks up readable keys
 * in a table and adds an id when the line gives none. The squad path takes behaviour words out
 * first, since their names have to become numbers. The objective path first insists on a squad.
 */
#include "tools/writers/SquadWriter.h"

#include <cstdio>

#include "ai/squads/ObjectivePointFields.h"
#include "tools/writers/NamesWithCrc.h"
#include "tools/writers/PlacedTriggerWriter.h"
#include "tools/writers/SourceText.h"

namespace kestrel::tools {

namespace {

namespace Point = AI::ObjectivePointField;
namespace Squad = AI::SquadDefinitionField;

// A key of a line and the property word it becomes: FIELD=KIND:VALUE.
struct Key {
  const char* name;
  uint32_t field;
  // Copied into the property word as it stands; the value's text is not checked against it here.
  const char* kind;
};

// The id row must stay first, because TranslateWords takes keys[0] for the default id. With this
// table wait=5 becomes the kWaitTime field in hex followed by =int:5. The flag rows pick their
// fields by position in kFlagFields, so they depend on the order of that array.
const Key kPointKeys[] = {
    {"id", Point::kId, "id"},
    {"next", Point::kNextId, "id"},
    {"squad", Point::kSquadId, "id"},
    {"wait", Point::kWaitTime, "int"},
    {"radius", Point::kSquadRadius, "float"},
    {"threshold", Point::kMicroObjectiveThreshold, "float"},
    {"maintain", Point::kMaintainDistance, "float"},
    {"engage", Point::kEngagementDistance, "float"},
    {"break", Point::kBreakingDistance, "float"},
    {"tactics", Point::kTacticsList, "id"},
    {"formation", Point::kFormation, "int"},
    {"speed", Point::kLocomotionSpeed, "int"},
    {"stance", Point::kIdleStance, "int"},
    {"lod", Point::kAILODSetting, "id"},
    {"include", Point::kIncludeGroups, "list"},
    {"exclude", Point::kExcludeGroups, "list"},
    {"messages", Point::kMessages, "list"},
    {"groups", Point::kMessageGroups, "list"},
    {"all-members", Point::kFlagFields[0].field, "int"},
    {"no-threats", Point::kFlagFields[1].field, "int"},
    {"fast", Point::kFlagFields[2].field, "int"},
    {"invulnerable", Point::kFlagFields[3].field, "int"},
    {"property3", Point::kFlagFields[4].field, "int"},
    {"head-for-player", Point::kFlagFields[5].field, "int"},
};

// The position is the number stored in the record: platformer is written as int:2. MakeSquadRecord
// loops over exactly four entries, so a new name needs that bound changed too.
const char* const kBehaviours[] = {"standard", "pathing-grunt", "platformer", "vehicle"};

// Splits the words into the place (first four) and KEY=VALUE pairs turned into
// property words; FIELD=KIND:VALUE words pass unchanged. `id` defaults to the name.
bool TranslateWords(const std::string& line, const std::string& name, const std::vector<std::string>& words,
                    const Key* keys, size_t keyCount, std::vector<std::string>& out, std::string& error) {
  bool haveId = false;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    const size_t equals = word.find('=');
    // A ':' after the '=' marks a finished property word. The place words are taken by position
    // alone and are not checked here.
    if (i < 4 || (equals != std::string::npos && word.find(':', equals) != std::string::npos)) {
      out.push_back(word);
      continue;
    }
    // Both sides of the '=' need text, so "=5" and "wait=" are refused.
    if (equals == std::string::npos || equals == 0 || equals + 1 == word.size())
      return error = line + " " + name + ": " + word + " is not KEY=VALUE", false;
    const std::string key = word.substr(0, equals);
    const std::string value = word.substr(equals + 1);
    const Key* found = nullptr;
    for (size_t k = 0; k < keyCount; ++k) {
      if (key == keys[k].name) found = &keys[k];
    }
    if (found == nullptr) return error = line + " " + name + ": unknown key " + key, false;
    if (key == "id") haveId = true;
    out.push_back(HexWord(found->field) + "=" + found->kind + ":" + value);
  }
  if (!haveId) out.push_back(HexWord(keys[0].field) + "=id:" + name);
  return true;
}

}  // namespace

bool MakeSquadRecord(const std::string& name, const std::vector<std::string>& words,
                     PropertyRecordSource& property, std::string& error) {
  const Key keys[] = {{"id", Squad::kSquadId, "id"}, {"first", Squad::kFirstPointId, "id"}};
  std::vector<std::string> plain;
  std::vector<std::string> translated;
  for (const std::string& word : words) {
    // Behaviour words are set aside because the key table has no entry for them and TranslateWords
    // would refuse them as unknown.
    if (word.rfind("behaviour=", 0) != 0) {
      plain.push_back(word);
      continue;
    }
    const std::string value = word.substr(std::string("behaviour=").size());
    int kind = -1;
    for (int k = 0; k < 4; ++k) {
      if (value == kBehaviours[k]) kind = k;
    }
    if (kind < 0) return error = "squad " + name + ": behaviour " + value + " is not one of the four", false;
    translated.push_back(HexWord(Squad::kBehavior) + "=int:" + std::to_string(kind));
  }
  std::vector<std::string> out;
  if (!TranslateWords("squad", name, plain, keys, 2, out, error)) return false;
  // Appended at the end so that the place keeps the first four positions.
  out.insert(out.end(), translated.begin(), translated.end());
  return MakePlacedObjectRecord(name, Squad::kClassName, out, property, error);
}

bool MakeObjectivePointRecord(const std::string& name, const std::vector<std::string>& words,
                              PropertyRecordSource& property, std::string& error) {
  bool haveSquad = false;
  for (const std::string& word : words) haveSquad = haveSquad || word.rfind("squad=", 0) == 0;
  if (!haveSquad) return error = "objective " + name + " needs squad=NAME", false;
  std::vector<std::string> out;
  if (!TranslateWords("objective", name, words, kPointKeys, sizeof kPointKeys / sizeof kPointKeys[0], out, error))
    return false;
  return MakePlacedObjectRecord(name, NameWithCrc("ObjectivePoint", Point::kClassKey), out, property, error);
}

}  // namespace kestrel::tools
