#pragma once
// The placed trigger records of the level (its trigger table). The table is built
// from the level's property data, which the program does not read: the table is
// empty (GetTriggersBegin == GetTriggersEnd). A trigger object carries its placed
// matrix and its property record.

#include <cstdint>

#include "core/CMatrix.h"
#include "core/CVector3.h"

class BSObject;

// The typed property record of a placed object, read by field CRC: the integer
// fields it holds.
class FlexProp {
 public:
  static constexpr int kMaxIntFields = 8;
  // The integer value of the field, 0 when the record has no such field.
  int32_t GetInt(uint32_t fieldCrc) const;
  // Stores an integer field; false when the record is full.
  bool SetInt(uint32_t fieldCrc, int32_t value);

 private:
  uint32_t m_fieldCrcs[kMaxIntFields] = {};
  int32_t m_values[kMaxIntFields] = {};
  int m_numFields = 0;
};

class TriggerObject {
 public:
  // The trigger's script name and child script name ("" when it has none).
  const char* GetScript() const { return ""; }
  const char* GetChildScript() const { return ""; }
  // The trigger's script object, or null.
  BSObject* GetBSObject() const { return nullptr; }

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
};

// The trigger table as a range of trigger pointers.
TriggerObject* const* GetTriggersBegin();
TriggerObject* const* GetTriggersEnd();

// Sends the script event to every trigger of the table whose script name is not empty
// (the level start and a restart send event 1).
void TriggerEveryScriptedTrigger(int event);
