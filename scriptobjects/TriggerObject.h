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

// A placed object's property record, read in place from the level's property data
// (scriptobjects/FlexPropDatabase.h).
using FlexProp = propertydata::FlexProp;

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

  // Set on every trigger of the table when the table is built; Reset clears them.
  static constexpr uint32_t kInTableFlag = 0x40000000;
  uint32_t GetFlags() const { return m_flags; }
  void SetFlags(uint32_t flags) { m_flags = flags; }
  // Back to a trigger of no record: no flags, no script object, no placement or script.
  void Reset() { *this = TriggerObject(); }

  // The script the trigger runs: the text of its record's script field
  // (scriptobjects/PlacedTriggerFields.h) when that field is a text field, else its
  // property class's name. Its child script is then the class's name ("" otherwise).
  const char* GetScript() const { return m_script; }
  const char* GetChildScript() const { return m_childScript; }
  // A trigger of that script and class (a class's own script: no child script).
  void SetScript(const char* script, const char* className = nullptr);
  // The placed object's property class.
  const char* GetTheClassName() const { return m_className; }
  // Makes the trigger from a loaded record: its placement and its script (the text of
  // its script field when that is a text field, else its class's name). Its fields are
  // read from the record in place (the block outlives the trigger).
  void SetRecord(const propertydata::FlexProp& record);
  // A player start: an object of class "Player".
  bool IsPlayerSpawnPoint() const;
  // A multiplayer placeholder: an object of class "MPObject".
  bool IsMPObject() const;
  // Objects of the classes "BasicTrigger", "BlitzkriegTrigger" and "FlagSpawn".
  bool IsBasicTrigger() const;
  bool IsBlitzkriegTrigger() const;
  bool IsFlagSpawnPoint() const;
  // The placed object's name.
  const char* GetName() const { return m_record.GetName(); }
  // A field as a CRC: of a text field its text's CRC-32 (0 for no text), of a file-name
  // field its base name's (propertydata::GetBaseNameCRC), of any other its value word.
  uint32_t GetEnum(uint32_t fieldCrc) const;
  uint32_t GetCRC(uint32_t fieldCrc) const { return GetEnum(fieldCrc); }
  // The object's child type (PlacedTriggerField::kChildType) as GetEnum reads it.
  uint32_t GetChildType() const;
  // The CRC-32 of a text field's text; 0 for no text and for a field that is no text.
  uint32_t GetCRCString(uint32_t fieldCrc) const;
  // A list field by its id or by its name (whose CRC-32 is its id).
  FlexPropList GetList(uint32_t fieldCrc) const { return m_record.GetList(fieldCrc); }
  FlexPropList GetList(const char* fieldName) const;
  bool HasField(uint32_t fieldCrc) const { return m_record.HasField(fieldCrc); }
  // The value word at that offset of the record's value area (a field descriptor's
  // offset); null when the word does not lie wholly inside the record.
  const uint8_t* GetData(int valueOffset) const { return m_record.GetData(valueOffset); }
  // Whether the category (a group id) is one of the object's broadcast groups
  // (PlacedTriggerField::kGroups).
  bool IsInCategory(uint32_t category) const;
  // The object's broadcast groups (PlacedTriggerField::kGroups): how many, and the
  // group at an index (0 outside them).
  int GetNumBroadcastGroups() const;
  uint32_t GetBroadcastGroup(int index) const;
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
  // The loaded property record the trigger was made from (empty for a trigger made
  // otherwise): its fields, and its class chain that resolves the script class
  // (scriptobjects/BSUtil.h).
  const FlexProp& GetProperty() const { return m_record; }

 private:
  uint32_t m_flags = 0;
  CMatrix m_matrix{true};
  FlexProp m_record;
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

// The trigger's placed rotation as angles in radians about x, y and z
// (CMatrix::ToEulerXYZ); all 0 for no trigger.
void GetEulerDirectionFromTrigger(const TriggerObject* trigger, float& x, float& y, float& z);

// Whether a point lies in the trigger's volume (scriptobjects/PlacedTriggerFields.h), bounds
// included: a sphere of the radius round the placement, an upright cylinder of the
// radius between the bottom and top heights above it, or a box of the half extents
// along the placement's axes. A trigger without volume fields is a point.
bool IsPointInTrigger(const TriggerObject& trigger, const CVector3& point);

// Sends the script event, with no data and no sender, to every trigger of the table
// whose script name is not empty (the level start and a restart send event 1).
void TriggerEveryScriptedTrigger(int event);
