#pragma once
// Triggers for a test or a benchmark made from property records, the way the level's
// trigger table makes them (TriggerObject::SetRecord): the records are written as the
// level writer writes them (tests/support/PlacedObjectsData.h) and loaded as the
// level's property data, replacing any loaded before; each trigger is made from its
// record. The triggers and the loaded records live as long as this object. One set at a
// time: the level has one property data, so a second set made while one lives is
// refused (IsMade false), and a test that loads a level's own property data makes none.

#include <bit>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/CMatrix.h"
#include "scriptobjects/FlexPropDatabase.h"
#include "scriptobjects/PropertyDataFormat.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/support/PlacedObjectsData.h"

namespace testsupport {

// One field of a record: its id and a value of one kind.
struct RecordField {
  uint32_t field = 0;
  uint32_t type = 1;  // the writer's type codes (tools/writers/PropertyDataWriter.h)
  uint32_t word = 0;
  std::string text;
  std::vector<uint32_t> list;
};
inline RecordField IntField(uint32_t field, int32_t value) { return {field, 1, static_cast<uint32_t>(value), {}, {}}; }
inline RecordField FloatField(uint32_t field, float value) { return {field, 3, std::bit_cast<uint32_t>(value), {}, {}}; }
// A text field; no text (null or "") is string id 0, which reads as null.
inline RecordField TextField(uint32_t field, const char* text) {
  return {field, PropertyDataFormat::kTypeText, 0, text != nullptr ? text : "", {}};
}
inline RecordField ListField(uint32_t field, std::vector<uint32_t> values) {
  return {field, PropertyDataFormat::kTypeList, 0, {}, std::move(values)};
}

// A record as a trigger's source: the script its class names ("" for a trigger without
// a script), the object's name, its fields and its placement.
struct RecordTrigger {
  std::string script;
  std::string name;
  std::vector<RecordField> fields;
  CMatrix matrix{true};
};

class RecordTriggers {
 public:
  // The class of a record without a script: the trigger is then made to run none.
  static constexpr const char* kScriptlessClass = "ScriptlessRecord";

  explicit RecordTriggers(const std::vector<RecordTrigger>& sources) {
    if (s_live != nullptr) {
      m_error = "another set of record triggers holds the level's property data";
      return;
    }
    s_live = this;
    for (const RecordTrigger& source : sources) m_data.Add(Record(source));
    if (!m_data.Load()) return;
    if (propertydata::FlexPropDatabase::GetNumProperties() != static_cast<int>(sources.size())) return;
    m_count = sources.size();
    m_triggers = std::make_unique<TriggerObject[]>(m_count);
    for (size_t i = 0; i < m_count; ++i) {
      propertydata::FlexProp record;
      propertydata::FlexPropDatabase::GetPropertyByIndex(static_cast<int>(i), record);
      m_triggers[i].SetRecord(record);
      if (sources[i].script.empty()) m_triggers[i].SetScript("");
    }
  }
  ~RecordTriggers() {
    if (s_live != this) return;
    m_data.Unload();
    s_live = nullptr;
  }
  RecordTriggers(const RecordTriggers&) = delete;
  RecordTriggers& operator=(const RecordTriggers&) = delete;

  // Whether every record was written, loaded and made a trigger; Error() says why not.
  bool IsMade() const { return m_count != 0; }
  const std::string& Error() const { return m_error.empty() ? m_data.Error() : m_error; }
  size_t Count() const { return m_count; }
  TriggerObject& operator[](size_t index) { return m_triggers[index]; }

 private:
  static kestrel::tools::PropertyRecordSource Record(const RecordTrigger& source) {
    kestrel::tools::PropertyRecordSource record;
    record.name = source.name;
    record.className = source.script.empty() ? kScriptlessClass : source.script;
    const CVector3 rows[4] = {source.matrix.GetRight(), source.matrix.GetFront(), source.matrix.GetUp(),
                              source.matrix.GetPos()};
    for (int row = 0; row < 4; ++row) {
      record.placement[row * 3 + 0] = rows[row].x;
      record.placement[row * 3 + 1] = rows[row].y;
      record.placement[row * 3 + 2] = rows[row].z;
    }
    for (const RecordField& field : source.fields) {
      // A field given again takes the later value.
      char id[16];
      std::snprintf(id, sizeof id, "0x%08X", field.field);
      kestrel::tools::PropertyValueSource value;
      value.field = id;
      value.type = field.type;
      value.word = field.word;
      value.text = field.text;
      value.list = field.list;
      bool replaced = false;
      for (kestrel::tools::PropertyValueSource& given : record.values) {
        if (given.field == value.field) given = value, replaced = true;
      }
      if (!replaced) record.values.push_back(std::move(value));
    }
    return record;
  }

  static inline RecordTriggers* s_live = nullptr;
  PlacedObjectsData m_data;
  std::string m_error;
  std::unique_ptr<TriggerObject[]> m_triggers;
  size_t m_count = 0;
};

}  // namespace testsupport
