/*
 * Keeps a record's integer fields in two parallel arrays searched from the front, and sends events
 * over a trigger range that is empty here.
 */
#include "script/TriggerObject.h"

#include "script/BSUtil.h"

int32_t FlexProp::GetInt(uint32_t fieldCrc) const {
  for (int i = 0; i < m_numFields; ++i) {
    if (m_fieldCrcs[i] == fieldCrc) return m_values[i];
  }
  return 0;
}

bool FlexProp::SetInt(uint32_t fieldCrc, int32_t value) {
  for (int i = 0; i < m_numFields; ++i) {
    // Overwriting an existing field works even when all eight slots are taken; only a ninth
    // distinct field is refused.
    if (m_fieldCrcs[i] == fieldCrc) return m_values[i] = value, true;
  }
  if (m_numFields >= kMaxIntFields) return false;
  m_fieldCrcs[m_numFields] = fieldCrc;
  m_values[m_numFields++] = value;
  return true;
}

void TriggerObject::GetRotationMatrix(CMatrix& matrix) const {
  matrix = m_matrix;
  // Clearing the position leaves a matrix that turns a vector without moving it.
  matrix.SetPos(CVector3(0.0f, 0.0f, 0.0f));
}

TriggerObject* const* GetTriggersBegin() { return nullptr; }
TriggerObject* const* GetTriggersEnd() { return nullptr; }

void TriggerEveryScriptedTrigger(int event) {
  for (TriggerObject* const* trigger = GetTriggersBegin(); trigger != GetTriggersEnd(); ++trigger) {
    const char* script = (*trigger)->GetScript();
    if (script == nullptr || script[0] == '\0') continue;
    BSObject* object = (*trigger)->GetBSObject();
    BSObjectTriggerEvent(object, event, nullptr, object);
  }
}
