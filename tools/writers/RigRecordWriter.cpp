/*
 * Collects the rig lines of a level source and turns them into level-stream records. AddLine sends
 * each directive to its own Add method, which parses the words and stores a record in the list for
 * its kind. Finish runs after the last line: it counts the entries and exits of each definition,
 * adds the level collection if a rig relies on it, and appends the lists to the output. What
 * depends on several lines is left to Finish, so an alias may come before its definition in the
 * source.
 */
#include "tools/writers/RigRecordWriter.h"

#include <cmath>
#include <sstream>

#include "ai/rigs/RigFields.h"
#include "ai/rigs/RigManager.h"
#include "core/MathFun.h"
#include "core/NameCrc.h"
#include "core/ResourceManager.h"
#include "tools/writers/SourceText.h"

namespace kestrel::tools {

namespace {

using namespace AI::RuntimeRig;

// X,Y,Z as one word.
bool ParsePoint(const std::string& word, float point[3]) {
  // Three parts must parse and a fourth must not exist, so "1,2" and "1,2,3,4" both fail. On
  // failure `point` may already hold the first values.
  std::istringstream in(word);
  std::string part;
  for (int axis = 0; axis < 3; ++axis) {
    if (!std::getline(in, part, ',') || !ParseFloat(part, point[axis])) return false;
  }
  return !std::getline(in, part, ',');
}

// Pairs a word of the source with the value written for it.
struct Named {
  const char* name;
  uint32_t value;
};

// The hashed strings are not the source words: "cover" is written as the hash of COVER_POINT.
// Changing a string here changes the value in the record, while changing a key affects just the
// source.
constexpr Named kProtocols[] = {
    {"cover", NameCrc("COVER_POINT")},         {"fixed-fire", NameCrc("FIXED_FIRE")}, {"hit-reaction", NameCrc("HIT_REACT")},
    {"death-reaction", NameCrc("DEATH_REACT")}, {"melee", NameCrc("MELEE")},           {"ics", NameCrc("ICS")},
    {"mounted-gun", NameCrc("MMG")},           {"path", NameCrc("PATH")},             {"player-ics", NameCrc("PLAYER_ICS")},
};
constexpr Named kVisibilities[] = {
    {"high-left", NameCrc("HighLeft")},     {"middle-left", NameCrc("MiddleLeft")},     {"low-left", NameCrc("LowLeft")},
    {"high-centre", NameCrc("HighCenter")}, {"middle-centre", NameCrc("MiddleCenter")}, {"low-centre", NameCrc("LowCenter")},
    {"high-right", NameCrc("HighRight")},   {"middle-right", NameCrc("MiddleRight")},   {"low-right", NameCrc("LowRight")},
    {"left", NameCrc("Left")},              {"right", NameCrc("Right")},                {"back", NameCrc("Back")},
};

// A comma-separated list of names (or @N) as their values.
template <size_t N>
bool ParseList(const std::string& text, const Named (&names)[N], std::vector<uint32_t>& values, std::string& error) {
  // Values are appended in the order written and repeats are kept. An empty text gives no values
  // and still succeeds.
  std::istringstream in(text);
  std::string part;
  while (std::getline(in, part, ',')) {
    uint32_t value = 0;
    bool found = false;
    for (const Named& named : names) {
      if (part == named.name) value = named.value, found = true;
    }
    // A word outside the table is accepted as '@' and a number; the size test turns away a lone
    // '@'.
    if (!found && !(part.size() > 1 && part[0] == '@' && ParseWord(part.substr(1), value))) {
      error = "unknown list value " + part;
      return false;
    }
    values.push_back(value);
  }
  return true;
}

// A rotation about the world Z axis by the heading, as the records store it: x, y, z
// and minus w of the quaternion whose front axis is (-sin h, cos h, 0).
LevelStreamField HeadingRotation(uint32_t field, float degrees) {
  // A quaternion holds half the angle: a heading of 90 degrees gives sin and cos of 45, stored as
  // 0, 0, -0.707, -0.707, and a heading of 0 ends in -1.
  const float half = 0.5f * degrees * kestrel::core::kDegreesToRadians;
  return LevelStreamFloats(field, {0.0f, 0.0f, -std::sin(half), -std::cos(half)});
}

LevelStreamField IdField(uint32_t field, uint32_t id) { return LevelStreamWords(field, kLevelStreamIdKind, {id}); }

// The cast keeps the bits, so -1 is stored as 0xFFFFFFFF.
LevelStreamField IntField(uint32_t field, int32_t value) {
  return LevelStreamWords(field, kLevelStreamNumberKind, {static_cast<uint32_t>(value)});
}

// The whole list becomes one field of the int-array kind, not one field for each value.
LevelStreamField ListField(uint32_t field, const std::vector<uint32_t>& values) {
  return LevelStreamWords(field, Vantor::ResourceManager::kFieldKindIntArray, values);
}

LevelStreamResource Record(uint32_t name, uint32_t type) {
  LevelStreamResource record;
  record.id = name;
  record.type = type;
  return record;
}

}  // namespace

// These names must match the ones AddLine dispatches on; a name added here alone would end in its
// "unknown directive" error.
bool IsRigDirective(const std::string& directive) {
  return directive == "rigdefinition" || directive == "rigentry" || directive == "rigexit" ||
         directive == "rigcollection" || directive == "rig" || directive == "rigtemplate" ||
         directive == "mmgdefinition";
}

// The skeleton list and the level-collection flag need no test of their own, since AddDefinition
// and AddRig set them along with a definition or a rig.
bool RigRecordWriter::IsEmpty() const {
  return m_definitions.empty() && m_aliases.empty() && m_collections.empty() && m_rigs.empty() &&
         m_mountedGuns.empty();
}

// The paired directives share a method: the bool passed tells an entry from an exit, and a placed
// rig from a template.
bool RigRecordWriter::AddLine(const std::string& directive, const std::vector<std::string>& words,
                              std::string& error) {
  if (directive == "rigdefinition") return AddDefinition(words, error);
  if (directive == "rigentry" || directive == "rigexit") return AddAlias(directive == "rigentry", words, error);
  if (directive == "rigcollection") return AddCollection(words, error);
  if (directive == "rig" || directive == "rigtemplate") return AddRig(directive == "rig", words, error);
  if (directive == "mmgdefinition") return AddMountedGun(words, error);
  error = "unknown directive " + directive;
  return false;
}

bool RigRecordWriter::AddDefinition(const std::vector<std::string>& words, std::string& error) {
  uint32_t name = 0;
  if (words.empty() || !LevelStreamNameOrNumber(words[0], name)) return error = "rigdefinition needs NAME", false;
  // The definition joins the list before its keys are read, so a line that fails later leaves a
  // partly filled one behind. The references into it stay valid because the loop adds no other
  // definition.
  Definition& definition = m_definitions.emplace_back();
  // The word is kept as written because Finish matches aliases to definitions by this text, not by
  // id.
  definition.name = words[0];
  definition.record = Record(name, RigRecordType::kDefinition);
  LevelStreamResource& record = definition.record;
  // Most branches test the key and parse the value in one condition, so a known key with a bad
  // value falls through to the last branch and is reported as unknown. Entry and exit counts are
  // held in the definition instead of the record, as Finish may still have to work them out.
  for (size_t i = 1; i < words.size(); ++i) {
    std::string key, value;
    uint32_t id = 0;
    float number = 0.0f;
    long long count = 0;
    if (words[i] == "player-collision") {
      record.fields.push_back(IntField(RigDefinitionField::kPlayerCollision, 1));
    } else if (!SplitKeyValue(words[i], key, value)) {
      return error = "rigdefinition value " + words[i] + " is not KEY=VALUE", false;
    } else if (key == "type" && LevelStreamNameOrNumber(value, id)) {
      record.fields.push_back(IdField(RigDefinitionField::kType, id));
    } else if (key == "radius" && ParseFloat(value, number)) {
      record.fields.push_back(LevelStreamFloats(RigDefinitionField::kRadius, {number}));
    } else if (key.rfind("package", 0) == 0 && key.size() == 8 && key[7] >= '0' && key[7] <= '2' &&
               LevelStreamNameOrNumber(value, id)) {
      // The eighth character is the index: "package2" fills kAnimPackages[2]. The condition limits
      // it to 0 to 2.
      record.fields.push_back(IdField(RigDefinitionField::kAnimPackages[key[7] - '0'], id));
    } else if ((key == "entries" || key == "exits") && ParseNumber(value, count) && count >= 0 && count < 65536) {
      (key == "entries" ? definition.entriesGiven : definition.exitsGiven) = true;
      (key == "entries" ? definition.entries : definition.exits) = static_cast<int>(count);
    } else if (key == "skeleton" && !value.empty()) {
      // The record gets just the id, so the asset's text is kept separately in m_skeletonAssets.
      record.fields.push_back(IdField(RigDefinitionField::kSkeleton, LevelStreamId(value)));
      m_skeletonAssets.push_back(value);
    } else if (key == "protocols") {
      std::vector<uint32_t> values;
      if (!ParseList(value, kProtocols, values, error)) return false;
      record.fields.push_back(ListField(RigDefinitionField::kProtocols[0], values));
    } else {
      return error = "unknown rigdefinition key " + words[i], false;
    }
  }
  return true;
}

// Builds the record of one entry or exit point. The definition it names is not looked up here, but
// in Finish.
bool RigRecordWriter::AddAlias(bool entry, const std::vector<std::string>& words, std::string& error) {
  const char* directive = entry ? "rigentry" : "rigexit";
  uint32_t definition = 0;
  float position[3];
  if (words.size() < 2 || !LevelStreamNameOrNumber(words[0], definition) || !ParsePoint(words[1], position))
    return error = std::string(directive) + " needs DEFINITION X,Y,Z", false;
  // Aliases have no name in the source, so one is made from the definition's word and the number
  // of aliases so far. An entry and then an exit of "door" as the first two lines become
  // "door_entry0" and "door_exit1". Entries and exits share the counter, which keeps the names
  // distinct, and reordering the lines changes the ids.
  const std::string name = words[0] + (entry ? "_entry" : "_exit") + std::to_string(m_aliases.size());
  LevelStreamResource record =
      Record(LevelStreamId(name), entry ? RigRecordType::kEntry : RigRecordType::kExit);
  record.fields.push_back(IdField(RigAliasField::kDefinition, definition));
  record.fields.push_back(LevelStreamFloats(RigAliasField::kPosition, {position[0], position[1], position[2]}));
  float heading = 0.0f;
  for (size_t i = 2; i < words.size(); ++i) {
    std::string key, value;
    uint32_t id = 0;
    if (entry && words[i] == "flag") {
      record.fields.push_back(IntField(RigAliasField::kEntryFlag, 1));
    } else if (!SplitKeyValue(words[i], key, value)) {
      return error = std::string(directive) + " value " + words[i] + " is not KEY=VALUE", false;
    } else if (key == "heading" && ParseFloat(value, heading)) {
    } else if (key == "pose" && ParseWord(value, id)) {
      record.fields.push_back(IdField(RigAliasField::kPose, id));
    } else if (key == "animation" && LevelStreamNameOrNumber(value, id)) {
      record.fields.push_back(IdField(RigAliasField::kAnimation, id));
    } else {
      return error = std::string("unknown ") + directive + " key " + words[i], false;
    }
  }
  // Written after the loop so that an alias without a heading still gets a rotation, for 0
  // degrees, and one with several gets a single field from the last.
  record.fields.push_back(HeadingRotation(RigAliasField::kRotation, heading));
  m_aliases.push_back(std::move(record));
  // m_aliases and m_aliasDefinitions are parallel: Finish reads both at the same index, so they
  // must grow together. Both are extended only once the whole line has parsed.
  m_aliasDefinitions.push_back(words[0]);
  return true;
}

bool RigRecordWriter::AddCollection(const std::vector<std::string>& words, std::string& error) {
  uint32_t name = 0;
  if (words.empty() || !LevelStreamNameOrNumber(words[0], name)) return error = "rigcollection needs NAME", false;
  LevelStreamResource record = Record(name, RigRecordType::kCollection);
  for (size_t i = 1; i < words.size(); ++i) {
    std::string key, value;
    float number = 0.0f;
    long long count = 0;
    if (words[i] == "flag") {
      record.fields.push_back(IntField(RigCollectionField::kFlag, 1));
    } else if (SplitKeyValue(words[i], key, value) && key == "radius" && ParseFloat(value, number)) {
      // The radius and count are optional; a collection without them simply lacks those fields.
      record.fields.push_back(LevelStreamFloats(RigCollectionField::kRadius, {number}));
    } else if (SplitKeyValue(words[i], key, value) && key == "count" && ParseNumber(value, count) && count >= 0 &&
               count <= INT32_MAX) {
      record.fields.push_back(IntField(RigCollectionField::kRigCount, static_cast<int32_t>(count)));
    } else {
      return error = "unknown rigcollection key " + words[i], false;
    }
  }
  m_collections.push_back(std::move(record));
  return true;
}

// Handles placed rigs and templates, which differ in record type and in where the collection comes
// from: a template must name it as its third word, while a rig may give it as an option.
bool RigRecordWriter::AddRig(bool placed, const std::vector<std::string>& words, std::string& error) {
  const char* directive = placed ? "rig" : "rigtemplate";
  // Index of X. "rig NAME DEFINITION X Y Z HEADING" has it at 2 and its options from word 6; the
  // extra COLLECTION of a template moves these to 3 and 7.
  const size_t placeAt = placed ? 2 : 3;
  // The level collection is the default, replaced by a template's third word or a rig's collection
  // option.
  uint32_t name = 0, definition = 0, collection = RigManager::kLevelCollection;
  float place[4] = {};
  // The size test must stay first, as it guards the indexing in the rest of the condition and in
  // the loop below.
  bool ok = words.size() >= placeAt + 4 && LevelStreamNameOrNumber(words[0], name) && LevelStreamNameOrNumber(words[1], definition) &&
            (placed || LevelStreamNameOrNumber(words[2], collection));
  for (size_t i = 0; ok && i < 4; ++i) ok = ParseFloat(words[placeAt + i], place[i]);
  if (!ok)
    return error = placed ? "rig needs NAME DEFINITION X Y Z HEADING"
                          : "rigtemplate needs NAME DEFINITION COLLECTION X Y Z HEADING",
           false;
  LevelStreamResource record = Record(name, placed ? RigRecordType::kInstance : RigRecordType::kTemplate);
  record.fields.push_back(IdField(RigInstanceField::kDefinition, definition));
  record.fields.push_back(LevelStreamFloats(RigInstanceField::kPosition, {place[0], place[1], place[2]}));
  record.fields.push_back(HeadingRotation(RigInstanceField::kRotation, place[3]));
  // A template has always named its collection by now, so it cannot ask for the level one through
  // the flag below.
  bool collectionGiven = !placed;
  for (size_t i = placeAt + 4; i < words.size(); ++i) {
    std::string key, value;
    uint32_t id = 0;
    if (!SplitKeyValue(words[i], key, value)) return error = std::string(directive) + " value " + words[i] + " is not KEY=VALUE", false;
    // Limited to placed rigs, so "collection=" on a template is an unknown key.
    if (placed && key == "collection" && LevelStreamNameOrNumber(value, collection)) {
      collectionGiven = true;
    } else if ((key == "left" || key == "right") && LevelStreamNameOrNumber(value, id)) {
      // A neighbour is one field of two words, the other rig's id and then the side. A rig with
      // both neighbours gets two fields with the same field id.
      record.fields.push_back(LevelStreamWords(
          RigInstanceField::kNeighbour, kLevelStreamIdKind,
          {id, key == "left" ? RigInstanceField::kLeftSide : RigInstanceField::kRightSide}));
    } else if (key == "visibility") {
      std::vector<uint32_t> values;
      if (!ParseList(value, kVisibilities, values, error)) return false;
      record.fields.push_back(ListField(RigInstanceField::kVisibility, values));
    } else {
      return error = std::string("unknown ") + directive + " key " + words[i], false;
    }
  }
  // Remembers that some rig fell back to the default, so that Finish can make sure the
  // collection's record exists.
  if (!collectionGiven) m_needsLevelCollection = true;
  // Added after the options, because one of them may have replaced the collection.
  record.fields.push_back(IdField(RigInstanceField::kCollection, collection));
  m_rigs.push_back(std::move(record));
  return true;
}

// Builds a mounted gun's record, whose options all have the same form: a key and a name or number.
bool RigRecordWriter::AddMountedGun(const std::vector<std::string>& words, std::string& error) {
  uint32_t name = 0;
  if (words.empty() || !LevelStreamNameOrNumber(words[0], name)) return error = "mmgdefinition needs NAME", false;
  LevelStreamResource record = Record(name, MMGDefinitionField::kType);
  const struct {
    const char* key;
    uint32_t field;
  } keys[] = {{"rig", MMGDefinitionField::kRigType},
              {"player-gun", MMGDefinitionField::kPlayerGun},
              {"enemy-gun", MMGDefinitionField::kEnemyGun},
              {"weapon-object", MMGDefinitionField::kWeaponObject},
              {"mount-object", MMGDefinitionField::kMountObject}};
  for (size_t i = 1; i < words.size(); ++i) {
    std::string key, value;
    uint32_t id = 0;
    bool known = false;
    if (SplitKeyValue(words[i], key, value) && LevelStreamNameOrNumber(value, id)) {
      for (const auto& entry : keys) {
        if (key == entry.key) {
          // The ids are written with the number kind, unlike those that go through IdField. The
          // casts to int32 and back leave the 32 bits unchanged.
          record.fields.push_back(IntField(entry.field, static_cast<int32_t>(id)));
          known = true;
        }
      }
    }
    // `known` stays false for a word without a value, a value that does not parse and a key not in
    // the table, so one message covers the three.
    if (!known) return error = "unknown mmgdefinition key " + words[i], false;
  }
  m_mountedGuns.push_back(std::move(record));
  return true;
}

// Appends the collected records to `resources`. Call it once, after the last line: the counting
// below changes the stored definitions, and a second call would count the aliases again. If an
// alias has no definition it fails before anything is appended.
bool RigRecordWriter::Finish(std::vector<LevelStreamResource>& resources, std::string& error) {
  for (size_t i = 0; i < m_aliases.size(); ++i) {
    bool known = false;
    for (Definition& definition : m_definitions) {
      // The texts are compared as written, so an alias must spell its definition the way the
      // rigdefinition line does, be it a name or @N.
      if (definition.name != m_aliasDefinitions[i]) continue;
      known = true;
      const bool entry = m_aliases[i].type == RigRecordType::kEntry;
      // A count given in the source wins: three rigentry lines give 3 without "entries=", but with
      // "entries=2" the count stays 2.
      if (entry && !definition.entriesGiven) ++definition.entries;
      if (!entry && !definition.exitsGiven) ++definition.exits;
    }
    if (!known) return error = "an alias names no rig definition " + m_aliasDefinitions[i], false;
  }
  for (Definition& definition : m_definitions) {
    // Both counts are written for every definition, 0 included, and only now, when the aliases
    // have been counted.
    definition.record.fields.push_back(IntField(RigDefinitionField::kEntryCount, definition.entries));
    definition.record.fields.push_back(IntField(RigDefinitionField::kExitCount, definition.exits));
    resources.push_back(definition.record);
  }
  // From here the order is aliases, collections, rigs and mounted guns, so definitions and
  // collections stand ahead of the rigs that refer to them.
  for (const LevelStreamResource& alias : m_aliases) resources.push_back(alias);
  bool haveLevelCollection = false;
  for (const LevelStreamResource& collection : m_collections) {
    haveLevelCollection = haveLevelCollection || collection.id == RigManager::kLevelCollection;
    resources.push_back(collection);
  }
  // The source may define the level collection itself, with a radius or count; the bare record is
  // added just when it does not, so there are not two with that id.
  if (m_needsLevelCollection && !haveLevelCollection)
    resources.push_back(Record(RigManager::kLevelCollection, RigRecordType::kCollection));
  for (const LevelStreamResource& rig : m_rigs) resources.push_back(rig);
  for (const LevelStreamResource& gun : m_mountedGuns) resources.push_back(gun);
  return true;
}

}  // namespace kestrel::tools
