#include "tools/writers/PlacedTriggerWriter.h"

#include <bit>
#include <cstdio>
#include <sstream>

#include "ai/rigs/CreativeRigPointFields.h"
#include "scriptobjects/PlacedTriggerFields.h"
#include "scriptobjects/PropertyDataFormat.h"
#include "tools/writers/LevelStreamWriter.h"
#include "tools/writers/LogicTriggerFieldNames.h"
#include "tools/writers/NamesWithCrc.h"
#include "tools/writers/SourceText.h"

namespace kestrel::tools {
namespace {

constexpr size_t kMaxListWords = 8;

// A field name or 0x hex id: the class's own name for the field, else the name's hash.
uint32_t FieldId(const std::string& scriptClass, const std::string& name) {
  uint32_t id = 0;
  if (name.rfind("0x", 0) == 0 && ParseWord(name, id)) return id;
  if (LogicTriggerFieldId(scriptClass, name, id)) return id;
  return LevelStreamId(name);
}

// The type codes of the property data's plain words written for float and id fields.
constexpr uint32_t kPropertyFloatType = 3;
constexpr uint32_t kPropertyEnumType = 5;

// A list word: a number, else a name's CRC-32.
uint32_t ListWord(const std::string& word) {
  uint32_t value = 0;
  if (ParseWord(word, value)) return value;
  return LevelStreamId(word);
}

}  // namespace

bool MakePlacedObjectRecord(const std::string& name, const std::string& scriptClass,
                            const std::vector<std::string>& words, PropertyRecordSource& property, std::string& error) {
  PropertyRecordSource record;
  float place[4] = {};
  for (int i = 0; i < 4; ++i) {
    if (i >= static_cast<int>(words.size()) || !ParseFloat(words[static_cast<size_t>(i)], place[i])) {
      error = "scriptobject " + name + " needs X Y Z HEADING";
      return false;
    }
  }
  record.name = name;
  // A class known by its key alone, PREFIX0xKEY, is written under a name that starts
  // with the prefix ("Class" when there is none; sequence actions need "Action") and
  // whose CRC-32, the reader's class id, is the key.
  const size_t hex = scriptClass.find("0x");
  uint32_t classKey = 0;
  const bool byKey = hex != std::string::npos && ParseWord(scriptClass.substr(hex), classKey);
  const std::string prefix = byKey && hex > 0 ? scriptClass.substr(0, hex) : "Class";
  record.className = byKey ? NameWithCrc(prefix, classKey) : scriptClass;
  PlacementFromHeading(place, record.placement);
  for (size_t i = 4; i < words.size(); ++i) {
    const std::string& word = words[i];
    const size_t equals = word.find('=');
    const size_t colon = equals == std::string::npos ? std::string::npos : word.find(':', equals);
    if (equals == std::string::npos || equals == 0 || colon == std::string::npos) {
      error = "scriptobject property " + word + " is not FIELD=KIND:VALUE";
      return false;
    }
    const uint32_t field = FieldId(scriptClass, word.substr(0, equals));
    const std::string kind = word.substr(equals + 1, colon - equals - 1);
    const std::string value = word.substr(colon + 1);
    PropertyValueSource propertyValue;
    propertyValue.field = HexWord(field);
    if (kind == "int") {
      uint32_t number = 0;
      if (!ParseWord(value, number)) return error = "scriptobject int " + value + " is not a number", false;
      propertyValue.word = number;
    } else if (kind == "float") {
      float number = 0.0f;
      if (!ParseFloat(value, number)) return error = "scriptobject float " + value + " is not a number", false;
      propertyValue.type = kPropertyFloatType;
      propertyValue.word = std::bit_cast<uint32_t>(number);
    } else if (kind == "id") {
      if (value.empty()) return error = "scriptobject id needs a name", false;
      propertyValue.type = kPropertyEnumType;
      propertyValue.word = LevelStreamId(value);
    } else if (kind == "text" || kind == "named") {
      std::string text = value;
      if (kind == "named") {
        uint32_t id = 0;
        if (!ParseWord(value, id)) return error = "scriptobject named " + value + " is not a number", false;
        text = NameWithCrc(name + "_", id);
      }
      // The record's name is its "Name" field: a property on it renames the record.
      if (field == PlacedTriggerField::kName) {
        record.name = text;
        continue;
      }
      propertyValue.type = PropertyDataFormat::kTypeText;
      propertyValue.text = text;
    } else if (kind == "list") {
      std::vector<uint32_t> list;
      std::istringstream items(value);
      std::string item;
      while (std::getline(items, item, ',')) {
        if (item.empty()) return error = "scriptobject list " + value + " has an empty entry", false;
        list.push_back(ListWord(item));
      }
      if (list.empty() || list.size() > kMaxListWords)
        return error = "scriptobject list " + value + " needs 1 to 8 entries", false;
      propertyValue.type = PropertyDataFormat::kTypeList;
      propertyValue.list = list;
    } else {
      error = "scriptobject property kind " + kind + " is not int, float, id, text, named or list";
      return false;
    }
    record.values.push_back(propertyValue);
  }
  // A rig point makes its rig from the type its record names: one without is refused.
  if (scriptClass == "CreativeRigPoint" || scriptClass == "ICSPoint") {
    bool named = false;
    for (const PropertyValueSource& value : record.values) {
      named = named || (value.field == HexWord(CreativeRigPointField::kRuntimeRig) && !value.text.empty());
    }
    if (!named) {
      error = "scriptobject " + name + " (" + scriptClass + ") needs its rig type: RuntimeRig=text:NAME";
      return false;
    }
  }
  property = std::move(record);
  return true;
}

}  // namespace kestrel::tools
