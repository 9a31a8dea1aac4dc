#include "scriptobjects/TriggerObject.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "core/CRC32.h"
#include "core/Print.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/BSUtil.h"
#include "scriptobjects/PlacedTriggerFields.h"

uint32_t FlexProp::GetWord(uint32_t fieldCrc) const {
  for (int i = 0; i < m_numFields; ++i) {
    if (m_fieldCrcs[i] == fieldCrc) return m_words[i];
  }
  return 0;
}

bool FlexProp::HasField(uint32_t fieldCrc) const {
  for (int i = 0; i < m_numFields; ++i) {
    if (m_fieldCrcs[i] == fieldCrc) return true;
  }
  return false;
}

bool FlexProp::SetWord(uint32_t fieldCrc, uint32_t word) {
  for (int i = 0; i < m_numFields; ++i) {
    if (m_fieldCrcs[i] == fieldCrc) return m_words[i] = word, true;
  }
  if (m_numFields >= kMaxFields) return false;
  m_fieldCrcs[m_numFields] = fieldCrc;
  m_words[m_numFields++] = word;
  return true;
}

float FlexProp::GetFloat(uint32_t fieldCrc) const {
  const float value = std::bit_cast<float>(GetWord(fieldCrc));
  return std::isfinite(value) ? value : 0.0f;
}

bool FlexProp::SetFloat(uint32_t fieldCrc, float value) { return SetWord(fieldCrc, std::bit_cast<uint32_t>(value)); }

const char* FlexProp::GetString(uint32_t fieldCrc) const {
  if (fieldCrc == PlacedTriggerField::kName) return m_name;
  for (int i = 0; i < m_numStrings; ++i) {
    if (m_stringCrcs[i] == fieldCrc) return m_strings[i];
  }
  return "";
}

bool FlexProp::SetString(uint32_t fieldCrc, const char* text) {
  if (fieldCrc == PlacedTriggerField::kName) return SetName(text), true;
  for (int i = 0; i < m_numStrings; ++i) {
    if (m_stringCrcs[i] == fieldCrc) return m_strings[i] = text, true;
  }
  if (m_numStrings >= kMaxStringFields) return false;
  m_stringCrcs[m_numStrings] = fieldCrc;
  m_strings[m_numStrings++] = text;
  return true;
}

void TriggerObject::GetRotationMatrix(CMatrix& matrix) const {
  matrix = m_matrix;
  matrix.SetPos(CVector3(0.0f, 0.0f, 0.0f));
}

FlexPropList FlexProp::GetList(uint32_t fieldCrc) const {
  for (int i = 0; i < m_numLists; ++i) {
    if (m_listCrcs[i] == fieldCrc) return m_listIsOwn[i] ? m_ownLists[i].GetList() : m_lists[i];
  }
  return FlexPropList();
}

int FlexProp::FindListSlot(uint32_t fieldCrc) {
  int slot = 0;
  while (slot < m_numLists && m_listCrcs[slot] != fieldCrc) ++slot;
  if (slot == m_numLists) {
    if (m_numLists >= kMaxListFields) return -1;
    ++m_numLists;
  }
  m_listCrcs[slot] = fieldCrc;
  return slot;
}

bool FlexProp::SetList(uint32_t fieldCrc, const uint32_t* values, uint32_t count) {
  if (count > FixedFlexPropList::kCapacity) return false;
  const int slot = FindListSlot(fieldCrc);
  if (slot < 0) return false;
  m_ownLists[slot] = FixedFlexPropList();
  for (uint32_t i = 0; i < count; ++i) m_ownLists[slot].Add(values[i]);
  m_listIsOwn[slot] = true;
  return true;
}

bool FlexProp::SetList(uint32_t fieldCrc, const FlexPropList& list) {
  const int slot = FindListSlot(fieldCrc);
  if (slot < 0) return false;
  m_lists[slot] = list;
  m_listIsOwn[slot] = false;
  return true;
}

bool IsPointInTrigger(const TriggerObject& trigger, const CVector3& point) {
  using namespace PlacedTriggerField;
  const FlexProp& property = trigger.GetProperty();
  CMatrix placement;
  trigger.GetMatrix(placement);
  const CVector3 d = point - placement.GetPos();
  const int32_t shape = property.GetInt(kVolumeShape);
  const float radius = property.GetFloat(kVolumeRadius);
  if (shape == kShapeSphere) return d.Dot(d) <= radius * radius;
  if (shape == kShapeCylinder) {
    return d.x * d.x + d.y * d.y <= radius * radius && d.z >= property.GetFloat(kVolumeBottom) &&
           d.z <= property.GetFloat(kVolumeTop);
  }
  return std::fabs(d.Dot(placement.GetRight())) <= std::fabs(property.GetFloat(kVolumeHalfRight)) &&
         std::fabs(d.Dot(placement.GetFront())) <= std::fabs(property.GetFloat(kVolumeHalfFront)) &&
         std::fabs(d.Dot(placement.GetUp())) <= std::fabs(property.GetFloat(kVolumeHalfUp));
}

uint32_t TriggerObject::GetEnum(uint32_t fieldCrc) const {
  const auto id = static_cast<int32_t>(fieldCrc);
  const uint32_t type = m_record.GetFieldType(id);
  if (type == PropertyDataFormat::kTypeFileName) return propertydata::GetBaseNameCRC(m_record.GetString(id));
  if (type == PropertyDataFormat::kTypeText) {
    const char* text = m_record.GetString(id);
    return text != nullptr ? ZQ::CRC32::CalcString(text) : 0;
  }
  return m_property.GetEnum(fieldCrc);
}

namespace {

// One field of a record into the trigger's property record. A field of both a class
// and its parent is read through the record's own descriptor whichever is met first.
void CopyField(const propertydata::FlexProp& record, int32_t fieldId, FlexProp& property) {
  const uint32_t id = static_cast<uint32_t>(fieldId);
  const uint32_t type = record.GetFieldType(fieldId);
  bool kept = true;
  if (PropertyDataFormat::IsListType(type)) {
    kept = property.SetList(id, record.GetList(fieldId));
  } else if (PropertyDataFormat::IsTextType(type)) {
    kept = property.SetString(id, record.GetString(fieldId));
  } else {
    kept = property.SetInt(id, record.GetInt(fieldId));
  }
  if (!kept) {
    PRINT_string(PRINT_CHANNEL_ALERT, "PlacedTriggers: property record \"%s\": field %08X does not fit its trigger\n",
                 record.GetName(), id);
  }
}

}  // namespace

void TriggerObject::SetRecord(const propertydata::FlexProp& record) {
  m_record = record;
  record.GetMatrix(m_matrix);
  const auto scriptField = static_cast<int32_t>(PlacedTriggerField::kScript);
  if (PropertyDataFormat::IsTextType(record.GetFieldType(scriptField))) {
    SetScript(record.GetString(scriptField), record.GetTheClassName());
  } else {
    SetScript(record.GetTheClassName());
  }
  for (propertydata::FlexPropClass owner = record.GetClassInfo(); owner.IsValid(); owner = owner.GetParent()) {
    for (uint32_t i = 0; i < owner.GetNumOwnFields(); ++i) {
      CopyField(record, static_cast<int32_t>(uint32_t{owner.GetOwnField(i)->id}), m_property);
    }
  }
  // The record's own name wins over a "Name" field.
  m_property.SetName(record.GetName());
}

void TriggerObject::SetScript(const char* script, const char* className) {
  m_script = script != nullptr ? script : "";
  m_className = className != nullptr ? className : m_script;
  m_childScript = className != nullptr ? className : "";
}

bool TriggerObject::IsPlayerSpawnPoint() const { return std::strcmp(m_className, "Player") == 0; }

bool TriggerObject::IsMPObject() const { return std::strcmp(m_className, "MPObject") == 0; }

void TriggerEveryScriptedTrigger(int event) {
  for (TriggerObject* const* trigger = GetTriggersBegin(); trigger != GetTriggersEnd(); ++trigger) {
    const char* script = (*trigger)->GetScript();
    if (script == nullptr || script[0] == '\0') continue;
    BSObject* object = (*trigger)->GetBSObject();
    BSObjectTriggerEvent(object, event, nullptr, object);
  }
}

void TriggerObject::Save() {
  for (TriggerObject* const* trigger = GetTriggersBegin(); trigger != GetTriggersEnd(); ++trigger) {
    BSObject* object = (*trigger)->GetBSObject();
    if (object == nullptr || object->GetNumStateMachines() == 0) continue;
    BSObjectTriggerEvent(object, kSaveEvent, nullptr, nullptr);
  }
}
