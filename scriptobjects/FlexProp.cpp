// The accessors of property records, classes and lists over the loaded BPD block
// (scriptobjects/FlexPropDatabase.h). The database checked every field's value, text
// and list against the block when it loaded it; a read checks only that the field is of
// the kind asked for and that a float is a finite number.

#include <bit>
#include <cmath>

#include "core/CRC32.h"
#include "core/Print.h"
#include "scriptobjects/FlexPropDatabase.h"
#include "scriptobjects/FlexPropDatabasePrivate.h"
#include "scriptobjects/PlacedTriggerFields.h"

namespace propertydata {

using namespace PropertyDataFormat;

// List counts and values are stored big-endian, unlike the little-endian words of the record's
// value area.
uint32_t FlexPropList::GetCount() const { return m_list != nullptr ? uint32_t{*reinterpret_cast<const be_u32*>(m_list)} : 0; }

uint32_t FlexPropList::Get(uint32_t index) const {
  // An index past the end reads as 0, which a list may also hold as a real value; callers bound
  // their loops with GetCount.
  if (index >= GetCount()) return 0;
  // The values follow the 4-byte count, so index 2 is read at byte 12.
  return *reinterpret_cast<const be_u32*>(m_list + 4 + 4 * index);
}

bool FlexPropList::Contains(uint32_t value) const {
  const uint32_t count = GetCount();
  for (uint32_t i = 0; i < count; ++i) {
    if (Get(i) == value) return true;
  }
  return false;
}

bool FlexPropList::AllowsAnyOf(const FlexPropList& groups) const {
  // An empty list restricts nothing, so it allows even an empty set of groups; a list with values
  // allows an empty set nothing.
  if (GetCount() == 0) return true;
  const uint32_t count = groups.GetCount();
  for (uint32_t i = 0; i < count; ++i) {
    if (Contains(groups.Get(i))) return true;
  }
  return false;
}

const char* FlexPropClass::GetName() const { return m_class != nullptr && m_class->name != nullptr ? m_class->name : ""; }

FlexPropClass FlexPropClass::GetParent() const { return FlexPropClass(m_class != nullptr ? m_class->parent : nullptr); }

const FlexPropFieldFormat* FlexPropClass::FindOwnField(int32_t fieldId) const {
  if (m_class == nullptr) return nullptr;
  // Descriptors are sorted by id as signed values.
  uint32_t low = 0;
  // The range searched is low up to but not including high. The signed comparison must match the
  // order LoadClass checked: id 0x80000000 is negative and sorts before 0, and an unsigned
  // comparison would miss it.
  uint32_t high = m_class->numFields;
  while (low < high) {
    const uint32_t middle = low + (high - low) / 2;
    const int32_t id = static_cast<int32_t>(uint32_t{m_class->fields[middle].id});
    if (id == fieldId) return &m_class->fields[middle];
    if (id < fieldId) low = middle + 1;
    else high = middle;
  }
  return nullptr;
}

uint32_t FlexPropClass::GetNumOwnFields() const { return m_class != nullptr ? m_class->numFields : 0; }

const FlexPropFieldFormat* FlexPropClass::GetOwnField(uint32_t index) const {
  return index < GetNumOwnFields() ? &m_class->fields[index] : nullptr;
}

const FlexPropFieldFormat* FlexProp::GetField(int32_t fieldId) const {
  // The record's own class first, so a child class's descriptor wins over its parent's.
  for (FlexPropClass owner(m_class); owner.IsValid(); owner = owner.GetParent()) {
    // The walk up the parents ends because a block whose parents form a loop is refused when
    // loaded.
    if (const FlexPropFieldFormat* field = owner.FindOwnField(fieldId)) return field;
  }
  return nullptr;
}

int32_t FlexProp::GetFieldOffset(int32_t fieldId) const {
  const FlexPropFieldFormat* field = GetField(fieldId);
  // Offset 0 is a real place, the first value of the record, so a missing field is told apart by
  // -1. The result counts from the value area, as GetData expects.
  return field != nullptr ? static_cast<int32_t>(uint32_t{field->valueOffset}) : -1;
}

uint32_t FlexProp::GetFieldType(int32_t fieldId) const {
  const FlexPropFieldFormat* field = GetField(fieldId);
  return field != nullptr ? uint32_t{field->type} : 0;
}

const uint8_t* FlexProp::GetValueOfKind(int32_t fieldId, ValueKind kind) const {
  const FlexPropFieldFormat* field = m_record != nullptr ? GetField(fieldId) : nullptr;
  if (field == nullptr) return nullptr;
  const uint32_t type = field->type;
  // Whatever is neither a list nor text counts as a plain word, so integers and floats share one
  // kind and either getter can read the other's field.
  const ValueKind fieldKind = IsListType(type) ? ValueKind::kList : IsTextType(type) ? ValueKind::kText : ValueKind::kWord;
  if (fieldKind != kind) return nullptr;
  // No bounds check is needed here: CheckRecordFields went through the same class chain at load
  // and refused a record too short for one of its fields.
  return reinterpret_cast<const uint8_t*>(m_record) + kValueAreaOffset + field->valueOffset;
}

int32_t FlexProp::GetInt(int32_t fieldId) const {
  const uint8_t* value = GetValueOfKind(fieldId, ValueKind::kWord);
  return value != nullptr ? static_cast<int32_t>(uint32_t{*reinterpret_cast<const le_u32*>(value)}) : 0;
}

// A value that is not a finite number reads as 0, said once for the record and field.
float FlexProp::GetFloat(int32_t fieldId) const {
  // The float is the field's 32-bit word taken bit for bit. A missing field gives the word 0,
  // which is 0.0f and so passes the finite test without a message.
  const float value = std::bit_cast<float>(GetInt(fieldId));
  if (std::isfinite(value)) return value;
  if (FlexPropDatabase::FirstNotFinite(m_record, fieldId)) {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "property data: record \"%s\" (%s): field 0x%08X holds %g, not a finite number; 0 is used\n",
                 GetName(), GetTheClassName(), static_cast<uint32_t>(fieldId), static_cast<double>(value));
  }
  return 0.0f;
}

const char* FlexProp::GetString(int32_t fieldId) const {
  // The name is answered from the record's own header, ahead of the field lookup, so it needs no
  // descriptor in the class.
  if (static_cast<uint32_t>(fieldId) == PlacedTriggerField::kName) return GetName();
  const uint8_t* value = GetValueOfKind(fieldId, ValueKind::kText);
  if (value == nullptr) return "";
  return FlexPropDatabase::LookupString(*reinterpret_cast<const le_u32*>(value));
}

bool FlexProp::HasField(uint32_t fieldId) const {
  // Just word fields count: a field that holds text or a list answers false even though the class
  // has it.
  return GetValueOfKind(static_cast<int32_t>(fieldId), ValueKind::kWord) != nullptr;
}

FlexPropList FlexProp::GetList(int32_t fieldId) const {
  const uint8_t* value = GetValueOfKind(fieldId, ValueKind::kList);
  if (value == nullptr) return FlexPropList();
  const uint32_t offset = *reinterpret_cast<const le_u32*>(value);
  // Both values stand for no list. CheckRecordFields lets the same two through without checking
  // what they point at, so they must not be followed.
  if (offset == kEmptyList || offset == 0) return FlexPropList();
  // The list's offset counts from the block's start, where the header lies.
  const uint8_t* block = reinterpret_cast<const uint8_t*>(FlexPropDatabase::GetHeader());
  return FlexPropList(block + offset);
}

const uint8_t* FlexProp::GetData(int32_t valueOffset) const {
  if (m_record == nullptr || valueOffset < 0) return nullptr;
  // The record's size was checked against the block when it was loaded.
  const uint64_t end = uint64_t{kValueAreaOffset} + static_cast<uint64_t>(valueOffset) + 4;
  if (end > m_record->recordSize) return nullptr;
  return reinterpret_cast<const uint8_t*>(m_record) + kValueAreaOffset + valueOffset;
}

// Field ids are the CRC-32 of the field names, so the overloads by name hash the name on each call
// and go on by id.
int32_t FlexProp::GetInt(const char* fieldName) const { return GetInt(static_cast<int32_t>(ZQ::CRC32::CalcString(fieldName))); }

float FlexProp::GetFloat(const char* fieldName) const {
  return GetFloat(static_cast<int32_t>(ZQ::CRC32::CalcString(fieldName)));
}

const char* FlexProp::GetString(const char* fieldName) const {
  return GetString(static_cast<int32_t>(ZQ::CRC32::CalcString(fieldName)));
}

bool FlexProp::GetBool(const char* fieldName) const { return GetBool(static_cast<int32_t>(ZQ::CRC32::CalcString(fieldName))); }

void FlexProp::GetMatrix(CMatrix& matrix) const {
  // Set before the null test, so without a record the caller still gets this starting matrix and
  // not its old contents.
  matrix = CMatrix(true);
  if (m_record == nullptr) return;
  // Twelve floats in threes: right, front, up, then the position at 9 to 11, which GetPosition
  // reads alone. LoadProperty has refused values that are not finite.
  const le_f32* p = m_record->placement;
  matrix.SetRight(CVector3(p[0], p[1], p[2]));
  matrix.SetFront(CVector3(p[3], p[4], p[5]));
  matrix.SetUp(CVector3(p[6], p[7], p[8]));
  matrix.SetPos(CVector3(p[9], p[10], p[11]));
}

void FlexProp::GetPosition(CVector3& position) const {
  if (m_record == nullptr) {
    position = CVector3(0.0f, 0.0f, 0.0f);
    return;
  }
  const le_f32* p = m_record->placement;
  position = CVector3(p[9], p[10], p[11]);
}

const char* FlexProp::GetName() const {
  const char* name = m_record != nullptr ? FlexPropDatabase::LookupString(m_record->name) : nullptr;
  // String id 0 has no text and looks up as null; turning it into empty text lets callers compare
  // and print the name without a null test.
  return name != nullptr ? name : "";
}

const char* FlexProp::GetTheClassName() const {
  const char* name = m_record != nullptr ? FlexPropDatabase::LookupString(m_record->className) : nullptr;
  return name != nullptr ? name : "";
}

}  // namespace propertydata
