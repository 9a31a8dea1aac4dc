#pragma once
// The level's property records, read in place from its property data (the BPD block,
// scriptobjects/PropertyDataFormat.h): the property classes with their field
// descriptors, the placed objects' records in file order (the property index used by
// the trigger table and the proximity tree), a name table and the string table. The
// block is checked whole when loaded (every offset, count, record size, string id and
// field offset against the block), so the accessors read it without further checks.
// Nothing in the block is rewritten: its words stay little-endian and its offsets
// offsets; the tables built beside it hold the addresses. Built at a level's first
// load, kept over restarts, emptied at level end. Main thread, and the level load's
// worker while the level starts.

#include <cstdint>
#include <initializer_list>

#include "core/CMatrix.h"
#include "core/BigEndian.h"
#include "core/CVector3.h"
#include "scriptobjects/PropertyDataError.h"
#include "scriptobjects/PropertyDataFormat.h"

namespace propertydata {

struct LoadedClass;

// A list value: a count and that many 32-bit values (group, message and category ids,
// CRCs). An absent or empty list is the shared empty list, never null.
class FlexPropList {
 public:
  FlexPropList() = default;
  uint32_t GetCount() const;
  uint32_t Get(uint32_t index) const;  // 0 past the end
  bool Contains(uint32_t value) const;
  // As a list of allowed groups: true when it is empty (everybody) or shares a value
  // with the other list.
  bool AllowsAnyOf(const FlexPropList& groups) const;

 private:
  friend class FlexProp;
  friend class FixedFlexPropList;
  explicit FlexPropList(const uint8_t* list) : m_list(list) {}
  const uint8_t* m_list = nullptr;  // big-endian count, then the values; null: empty
};

// A list value built in code rather than read from the block (a single message sent to
// a trigger's groups, a fixture's group list): room for a few values, laid out as a
// loaded list is (a big-endian count, then the values), so it reads through the same
// FlexPropList view. The view points into this object: it is valid as long as the
// object lives and is not moved.
class FixedFlexPropList {
 public:
  static constexpr uint32_t kCapacity = 8;

  FixedFlexPropList() = default;
  // The values past the capacity are left out.
  FixedFlexPropList(std::initializer_list<uint32_t> values) {
    for (uint32_t value : values) Add(value);
  }
  // Appends a value; false (and the list unchanged) when it is full.
  bool Add(uint32_t value) {
    const uint32_t count = m_words[0];
    if (count >= kCapacity) return false;
    m_words[1 + count] = value;
    m_words[0] = count + 1;
    return true;
  }
  uint32_t GetCount() const { return m_words[0]; }
  FlexPropList GetList() const { return FlexPropList(reinterpret_cast<const uint8_t*>(m_words)); }
  operator FlexPropList() const { return GetList(); }

 private:
  kestrel::be_u32 m_words[1 + kCapacity] = {};
};

// A property class: its name, its parent and its field descriptors.
class FlexPropClass {
 public:
  FlexPropClass() = default;
  explicit FlexPropClass(const LoadedClass* loaded) : m_class(loaded) {}
  bool IsValid() const { return m_class != nullptr; }
  const char* GetName() const;  // "" for none
  FlexPropClass GetParent() const;
  // The descriptor of the field in this class alone (binary search), or null.
  const PropertyDataFormat::FlexPropFieldFormat* FindOwnField(int32_t fieldId) const;
  // The descriptors of this class alone, in their order in the block (null past them).
  uint32_t GetNumOwnFields() const;
  const PropertyDataFormat::FlexPropFieldFormat* GetOwnField(uint32_t index) const;

 private:
  const LoadedClass* m_class = nullptr;
};

// One placed object's property record. A field the record's class chain lacks reads
// as its neutral value (0, 0.0, false, "", the empty list, offset -1, type 0), and so
// does a field read as another kind than it is (a text or a list read as a word, a
// word or a list read as a text, a word or a text read as a list), and a float field
// that holds no finite number reads 0.0.
class FlexProp {
 public:
  FlexProp() = default;
  FlexProp(const PropertyDataFormat::FlexPropFormat* record, const LoadedClass* loaded)
      : m_record(record), m_class(loaded) {}
  bool IsValid() const { return m_record != nullptr; }

  // The descriptor of a field, searching the record's class and then its parents.
  const PropertyDataFormat::FlexPropFieldFormat* GetField(int32_t fieldId) const;
  int32_t GetFieldOffset(int32_t fieldId) const;
  bool IsFieldValid(int32_t fieldId) const { return GetField(fieldId) != nullptr; }
  uint32_t GetFieldType(int32_t fieldId) const;
  int32_t GetInt(int32_t fieldId) const;
  uint32_t GetEnum(int32_t fieldId) const { return static_cast<uint32_t>(GetInt(fieldId)); }
  float GetFloat(int32_t fieldId) const;
  bool GetBool(int32_t fieldId) const { return GetInt(fieldId) != 0; }
  // The text the field's string id names: null for id 0, "" when the field is absent.
  // The record's name is its "Name" field.
  const char* GetString(int32_t fieldId) const;
  FlexPropList GetList(int32_t fieldId) const;
  int32_t GetInt(const char* fieldName) const;
  float GetFloat(const char* fieldName) const;
  const char* GetString(const char* fieldName) const;
  bool GetBool(const char* fieldName) const;
  // The same reads by a field id given as the unsigned CRC-32 the readers name fields by.
  int32_t GetInt(uint32_t fieldId) const { return GetInt(static_cast<int32_t>(fieldId)); }
  uint32_t GetEnum(uint32_t fieldId) const { return GetEnum(static_cast<int32_t>(fieldId)); }
  float GetFloat(uint32_t fieldId) const { return GetFloat(static_cast<int32_t>(fieldId)); }
  bool GetBool(uint32_t fieldId) const { return GetBool(static_cast<int32_t>(fieldId)); }
  const char* GetString(uint32_t fieldId) const { return GetString(static_cast<int32_t>(fieldId)); }
  FlexPropList GetList(uint32_t fieldId) const { return GetList(static_cast<int32_t>(fieldId)); }
  // The value word at that offset of the record's value area; null when the word does
  // not lie wholly inside the record (or there is no record).
  const uint8_t* GetData(int32_t valueOffset) const;
  // Whether the record's class chain holds the field as one 32-bit word (an integer,
  // an enumeration or a float).
  bool HasField(uint32_t fieldId) const;

  // The placement as a matrix (rows right, front, up, position) and its position.
  void GetMatrix(CMatrix& matrix) const;
  void GetPosition(CVector3& position) const;
  const char* GetName() const;          // "" for a record without a name
  const char* GetTheClassName() const;  // the class name the record gives, "" for none
  FlexPropClass GetClassInfo() const { return FlexPropClass(m_class); }

 private:
  // The kinds of value a field holds: a 32-bit word (integer, float, enumeration), a
  // text's string id, or a list's offset.
  enum class ValueKind { kWord, kText, kList };
  // The value word of a field of that kind, or null when the record's class chain lacks
  // it or holds it as another kind.
  const uint8_t* GetValueOfKind(int32_t fieldId, ValueKind kind) const;

  const PropertyDataFormat::FlexPropFormat* m_record = nullptr;
  const LoadedClass* m_class = nullptr;
};

class FlexPropDatabase {
 public:
  // Checks the whole block and builds the tables over it; false (and nothing loaded)
  // with what is wrong when the block does not hold together.
  static bool Load(const void* block, uint32_t size, PropertyDataError& error);
  // Empties the tables (level end); the block itself belongs to the level data.
  static void Unload();
  static bool IsLoaded();

  static void Rewind();
  // The record at the iterator, stepping on; false past the last.
  static bool GetNextProperty(FlexProp& property);
  static int GetNumProperties();
  // The record at an index; false (and `property` left empty) outside the records.
  static bool GetPropertyByIndex(int index, FlexProp& property);
  // The last record of that object name, by the name's CRC-32; empty when none.
  static FlexProp FindProperty(uint32_t nameCrc);
  // The last class of that name, by the name's CRC-32; empty when none.
  static FlexPropClass FindClass(uint32_t nameCrc);
  // The text of a string id: null for 0 and for ids past the table.
  static const char* LookupString(uint32_t id);

  // The loaded block's header (null when none is loaded) and the header words kept
  // for the rest of the game.
  static const PropertyDataFormat::BPDHeader* GetHeader();
  static uint32_t GetVersion();
  // The end of the bytes the loaded block's property data reads (its header, tables,
  // records, lists and texts): anything else the block carries lies past it. 0 when
  // none is loaded.
  static uint32_t GetReadEnd();
  static const PropertyDataFormat::BPDIrradianceVolume* GetLightVolumes();
  static uint16_t GetNumLightVolumes();
  // True the first time a record's field is found holding a value that is not a
  // finite number while this block is loaded; false after, so it is said once.
  static bool FirstNotFinite(const void* record, int32_t fieldId);
};

// 0 for a null or empty text; otherwise the CRC-32 of its base name: the part after
// the last '/' or '\', without the extension from its last '.'.
uint32_t GetBaseNameCRC(const char* fileName);

}  // namespace propertydata
