/*
 * Turns a placed property record into a trigger and answers questions about it. SetRecord copies
 * the placement and picks the script and class names; later field queries go to the record in
 * place, with text and file names reduced to CRCs so that they compare as numbers. The free
 * functions test a point against a trigger's volume, and two loops over the trigger table send
 * events to the script objects.
 */
#include "scriptobjects/TriggerObject.h"

#include <cmath>
#include <cstring>

#include "core/CRC32.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/BSUtil.h"
#include "scriptobjects/PlacedTriggerFields.h"

void TriggerObject::GetRotationMatrix(CMatrix& matrix) const {
  matrix = m_matrix;
  matrix.SetPos(CVector3(0.0f, 0.0f, 0.0f));
}

bool IsPointInTrigger(const TriggerObject& trigger, const CVector3& point) {
  using namespace PlacedTriggerField;
  const FlexProp& property = trigger.GetProperty();
  CMatrix placement;
  trigger.GetMatrix(placement);
  const CVector3 d = point - placement.GetPos();
  const int32_t shape = property.GetInt(kVolumeShape);
  const float radius = property.GetFloat(kVolumeRadius);
  // Comparing squares spares the root: with radius 5, an offset of (3, 4, 0) gives 25 <= 25 and
  // counts as inside.
  if (shape == kShapeSphere) return d.Dot(d) <= radius * radius;
  // The cylinder stands along the world's z whatever the placement's rotation; only its position
  // matters.
  if (shape == kShapeCylinder) {
    return d.x * d.x + d.y * d.y <= radius * radius && d.z >= property.GetFloat(kVolumeBottom) &&
           d.z <= property.GetFloat(kVolumeTop);
  }
  // Projecting the offset on the placement's own axes lets the box turn with the object. The
  // extents' signs are dropped, so -2 bounds the same as 2.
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
  return m_record.GetEnum(fieldCrc);
}

void TriggerObject::SetRecord(const propertydata::FlexProp& record) {
  m_record = record;
  // The trigger keeps its own copy of the placement, so SetMatrix can move it without touching the
  // record.
  record.GetMatrix(m_matrix);
  const auto scriptField = static_cast<int32_t>(PlacedTriggerField::kScript);
  if (PropertyDataFormat::IsTextType(record.GetFieldType(scriptField))) {
    SetScript(record.GetString(scriptField), record.GetTheClassName());
  } else {
    SetScript(record.GetTheClassName());
  }
}

// Only the pointers are kept, so the strings must outlive the trigger. Script "A" with class "B"
// gives script "A", class "B" and child script "B"; "B" alone gives script and class "B" and an
// empty child script.
void TriggerObject::SetScript(const char* script, const char* className) {
  m_script = script != nullptr ? script : "";
  m_className = className != nullptr ? className : m_script;
  m_childScript = className != nullptr ? className : "";
}

bool TriggerObject::IsPlayerSpawnPoint() const { return std::strcmp(m_className, "Player") == 0; }

bool TriggerObject::IsMPObject() const { return std::strcmp(m_className, "MPObject") == 0; }

bool TriggerObject::IsBasicTrigger() const { return std::strcmp(m_className, "BasicTrigger") == 0; }

bool TriggerObject::IsBlitzkriegTrigger() const { return std::strcmp(m_className, "BlitzkriegTrigger") == 0; }

bool TriggerObject::IsFlagSpawnPoint() const { return std::strcmp(m_className, "FlagSpawn") == 0; }

uint32_t TriggerObject::GetChildType() const { return GetEnum(PlacedTriggerField::kChildType); }

// Empty text gives 0 here without being hashed, while GetEnum hashes whatever text it finds.
uint32_t TriggerObject::GetCRCString(uint32_t fieldCrc) const {
  const char* text = m_record.GetString(fieldCrc);
  return text != nullptr && text[0] != '\0' ? ZQ::CRC32::CalcString(text) : 0;
}

FlexPropList TriggerObject::GetList(const char* fieldName) const {
  return fieldName != nullptr ? GetList(ZQ::CRC32::CalcString(fieldName)) : FlexPropList();
}

bool TriggerObject::IsInCategory(uint32_t category) const {
  return GetList(PlacedTriggerField::kGroups).Contains(category);
}

int TriggerObject::GetNumBroadcastGroups() const {
  return static_cast<int>(GetList(PlacedTriggerField::kGroups).GetCount());
}

uint32_t TriggerObject::GetBroadcastGroup(int index) const {
  // A negative index is answered before the cast, which would turn it into a huge unsigned one.
  return index >= 0 ? GetList(PlacedTriggerField::kGroups).Get(static_cast<uint32_t>(index)) : 0;
}

void GetEulerDirectionFromTrigger(const TriggerObject* trigger, float& x, float& y, float& z) {
  // Starts without rotation, so a null trigger yields zero angles.
  CMatrix rotation(true);
  if (trigger != nullptr) trigger->GetRotationMatrix(rotation);
  rotation.ToEulerXYZ(x, y, z);
}

void TriggerEveryScriptedTrigger(int event) {
  for (TriggerObject* const* trigger = GetTriggersBegin(); trigger != GetTriggersEnd(); ++trigger) {
    const char* script = (*trigger)->GetScript();
    if (script == nullptr || script[0] == '\0') continue;
    BSObjectTriggerEvent((*trigger)->GetBSObject(), event, nullptr, nullptr);
  }
}

void TriggerObject::Save() {
  for (TriggerObject* const* trigger = GetTriggersBegin(); trigger != GetTriggersEnd(); ++trigger) {
    BSObject* object = (*trigger)->GetBSObject();
    // Objects without state machines are passed over. The others write in table order, so changing
    // this test or the order changes the layout of the saved data.
    if (object == nullptr || object->GetNumStateMachines() == 0) continue;
    BSObjectTriggerEvent(object, kSaveEvent, nullptr, nullptr);
  }
}
