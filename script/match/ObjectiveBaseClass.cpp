/*
 * Keeps the current mode in one static pointer, which the constructor takes over and the
 * destructor gives up, and reads the end-of-round cameras from the placed object's properties.
 */
#include "script/match/ObjectiveBaseClass.h"

#include "game/CGameSettings.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/TriggerObject.h"

ObjectiveBaseClass::ObjectiveBaseClass(BSObject* owner) : m_scriptObject(owner) {
  m_pBaseInstance = this;
  g_GameSettings.SetMPRoundDrawn(false);
}

ObjectiveBaseClass::~ObjectiveBaseClass() {
  if (m_pBaseInstance == this) m_pBaseInstance = nullptr;
}

int32_t ObjectiveBaseClass::GetCamIndex(int index) const {
  if (index < kCamTeam1Wins || index > kCamNoTeam) return kNone;
  const TriggerObject* trigger = m_scriptObject != nullptr ? m_scriptObject->GetTrigger() : nullptr;
  // Without a trigger the answer is 0, as for a missing field; -1 is kept for a bad index.
  return trigger != nullptr ? trigger->GetProperty().GetInt(kCamFields[index]) : 0;
}
