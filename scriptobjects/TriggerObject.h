#pragma once
// The placed trigger records of the level (its trigger table): the level's placed
// script objects (scriptobjects/PlacedTriggers.h), each with its placed matrix, its property
// record, its script class and, once the scripting system has made it, its script
// object.

#include <cstdint>

#include "core/CMatrix.h"
#include "core/CVector3.h"
#include "scriptobjects/FlexPropDatabase.h"
#include "scriptobjects/ScriptMessages.h"

class BSObject;

// A list property: a count and that many 32-bit values (ids, groups, messages), read
// in place from the level's property data or from a list built in code.
using FlexPropList = propertydata::FlexPropList;
using FixedFlexPropList = propertydata::FixedFlexPropList;

// The typed property record of a placed object, read by field CRC: its name, its
// 32-bit fields (integers, enumerations and floats, one word each), its text fields
// and its list fields. A field the record lacks reads as 0, 0.0, "" or an empty list.
// The record is bounded: a setter refuses a new field when its kind is full.
class FlexProp {
 public:
  static constexpr int kMaxFields = 224;
  static constexpr int kMaxStringFields = 4;
  static constexpr int kMaxListFields = 8;

  int32_t GetInt(uint32_t fieldCrc) const { return static_cast<int32_t>(GetWord(fieldCrc)); }
  // An enumeration field's value (stored as a CRC or a small index).
  uint32_t GetEnum(uint32_t fieldCrc) const { return GetWord(fieldCrc); }
  // A float field that holds no finite number reads 0.0, as a missing one does.
  float GetFloat(uint32_t fieldCrc) const;
  bool GetBool(uint32_t fieldCrc) const { return GetWord(fieldCrc) != 0; }
  // The text of the field: "" when the record has no such field, null when the
  // field holds no text. The record's name is its "Name" field.
  const char* GetString(uint32_t fieldCrc) const;
  // The placed object's name ("" when it has none).
  const char* GetName() const { return m_name; }
  // The list of the field; an empty list when the record has none.
  FlexPropList GetList(uint32_t fieldCrc) const;
  // Whether the record holds the 32-bit field (an integer, enumeration or float).
  bool HasField(uint32_t fieldCrc) const;

  // Store a field (replacing its value when present); false when the record is full.
  bool SetInt(uint32_t fieldCrc, int32_t value) { return SetWord(fieldCrc, static_cast<uint32_t>(value)); }
  bool SetFloat(uint32_t fieldCrc, float value);
  // The text is not copied: it lives as long as the record (the level's string table).
  // Setting the "Name" field names the record.
  bool SetString(uint32_t fieldCrc, const char* text);
  void SetName(const char* name) { m_name = name != nullptr ? name : ""; }
  // Values beyond the list's capacity are refused: false.
  bool SetList(uint32_t fieldCrc, const uint32_t* values, uint32_t count);
  // A list of the loaded property data, read in place while the block is loaded.
  bool SetList(uint32_t fieldCrc, const FlexPropList& list);

 private:
  uint32_t GetWord(uint32_t fieldCrc) const;
  bool SetWord(uint32_t fieldCrc, uint32_t word);

  const char* m_name = "";
  uint32_t m_fieldCrcs[kMaxFields] = {};
  uint32_t m_words[kMaxFields] = {};
  int m_numFields = 0;
  uint32_t m_stringCrcs[kMaxStringFields] = {};
  const char* m_strings[kMaxStringFields] = {};
  int m_numStrings = 0;
  // Which list field is in which slot: a view into the loaded block, or values held here.
  int FindListSlot(uint32_t fieldCrc);
  uint32_t m_listCrcs[kMaxListFields] = {};
  FlexPropList m_lists[kMaxListFields];
  FixedFlexPropList m_ownLists[kMaxListFields];
  bool m_listIsOwn[kMaxListFields] = {};
  int m_numLists = 0;
};

class TriggerObject {
 public:
  // The script event that asks a script object to write its state into the save data's
  // bit stream now.
  static constexpr int kSaveEvent = static_cast<int>(ScriptEvent::kSave);

  // Sends the save event (no data, no sender) to the script object of every trigger of
  // the table whose object has state machines, in table order: each writes its state
  // through the settings' serializer. The save data's stream calls it after its own
  // values.
  static void Save();

  // The script the trigger runs: the text of its record's script field
  // (scriptobjects/PlacedTriggerFields.h) when that field is a text field, else its
  // property class's name. Its child script is then the class's name ("" otherwise).
  const char* GetScript() const { return m_script; }
  const char* GetChildScript() const { return m_childScript; }
  // A trigger of that script and class (a class's own script: no child script).
  void SetScript(const char* script, const char* className = nullptr);
  // The placed object's property class.
  const char* GetTheClassName() const { return m_className; }
  // The loaded property record the trigger was made from (empty for a trigger made
  // otherwise): its class chain resolves the script class (scriptobjects/BSUtil.h).
  const propertydata::FlexProp& GetRecord() const { return m_record; }
  // Makes the trigger from a loaded record: its placement, its script (the text of its
  // script field when that is a text field, else its class's name), every field of its
  // class chain as a property (texts and lists read from the block, which outlives the
  // trigger) and its name.
  void SetRecord(const propertydata::FlexProp& record);
  // A player start: an object of class "Player".
  bool IsPlayerSpawnPoint() const;
  // A multiplayer placeholder: an object of class "MPObject".
  bool IsMPObject() const;
  // The placed object's name.
  const char* GetName() const { return m_property.GetName(); }
  // A field as a CRC: of a text field its text's CRC-32 (0 for no text), of a file-name
  // field its base name's (propertydata::GetBaseNameCRC), of any other its value word.
  uint32_t GetEnum(uint32_t fieldCrc) const;
  uint32_t GetCRC(uint32_t fieldCrc) const { return GetEnum(fieldCrc); }
  FlexPropList GetList(uint32_t fieldCrc) const { return m_property.GetList(fieldCrc); }
  bool HasField(uint32_t fieldCrc) const { return m_property.HasField(fieldCrc); }
  // The trigger's script object, or null.
  BSObject* GetBSObject() const { return m_object; }
  void SetBSObject(BSObject* object) { m_object = object; }
  // The field that holds the script object, as the place its creation fills in.
  BSObject** GetBSObjectPlace() { return &m_object; }

  // The placed matrix, its rotation (position row cleared) and its position.
  void GetMatrix(CMatrix& matrix) const { matrix = m_matrix; }
  void GetRotationMatrix(CMatrix& matrix) const;
  void GetPosition(CVector3& position) const { position = m_matrix.GetPos(); }
  void SetMatrix(const CMatrix& matrix) { m_matrix = matrix; }
  FlexProp& GetProperty() { return m_property; }
  const FlexProp& GetProperty() const { return m_property; }

 private:
  CMatrix m_matrix{true};
  FlexProp m_property;
  propertydata::FlexProp m_record;
  const char* m_script = "";
  const char* m_className = "";
  const char* m_childScript = "";
  BSObject* m_object = nullptr;
};

// The trigger table as a range of trigger pointers.
TriggerObject* const* GetTriggersBegin();
TriggerObject* const* GetTriggersEnd();
// A trigger of the table by its index (0 to 2047); null outside the table.
TriggerObject* GetTrigger(int index);
// The index of a trigger of the table; -1 for one that is not in it.
int GetTriggerIndex(const TriggerObject* trigger);

// Whether a point lies in the trigger's volume (scriptobjects/PlacedTriggerFields.h), bounds
// included: a sphere of the radius round the placement, an upright cylinder of the
// radius between the bottom and top heights above it, or a box of the half extents
// along the placement's axes. A trigger without volume fields is a point.
bool IsPointInTrigger(const TriggerObject& trigger, const CVector3& point);

// Sends the script event to every trigger of the table whose script name is not empty
// (the level start and a restart send event 1).
void TriggerEveryScriptedTrigger(int event);
