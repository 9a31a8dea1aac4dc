/*
 * Counts each side's completed objectives against a required number, and shows the map variation's
 * objective text once per level. InitClass must run before GetInstance can hand out a manager.
 * AddObjective then raises the required number with each registration until SetRequiredCount pins
 * it, usually through the placed object's loader, and ObjectiveComplete compares the tally with
 * it.
 */
#include "script/match/MultiPlayerObjectivesMgr.h"

#include <cstdio>

#include "core/CRC32.h"
#include "core/Print.h"
#include "core/StringTable.h"
#include "game/CGameSettings.h"
#include "script/match/MPUtilities.h"
#include "script/services/ScriptSteps.h"
#include "scriptobjects/PropertyCreationCallbackObject.h"
#include "scriptobjects/TriggerObject.h"

namespace {

PropertyCreationCallbackObject s_objectivesMgrProperties("MPObjectivesMgr",
                                                         MultiPlayerObjectivesMgr::LoadMPObjectivesMgrPropertiesTrigger);

}  // namespace

void MultiPlayerObjectivesMgr::InitClass() {
  // A repeated start-up frees the earlier pair here and lowers the shown flag; without that the
  // next level's objective text would stay hidden.
  ShutdownClass();
  s_pAlliedInstance = new MultiPlayerObjectivesMgr;
  s_pAxisInstance = new MultiPlayerObjectivesMgr;
}

bool MultiPlayerObjectivesMgr::ShutdownClass() {
  delete s_pAlliedInstance;
  delete s_pAxisInstance;
  s_pAlliedInstance = s_pAxisInstance = nullptr;
  m_bDidRunAlready = false;
  return true;
}

MultiPlayerObjectivesMgr* MultiPlayerObjectivesMgr::GetInstance(int team) {
  if (team == 1) return s_pAlliedInstance;
  if (team == 2) return s_pAxisInstance;
  return nullptr;
}

void MultiPlayerObjectivesMgr::AddObjective(uint32_t id) {
  for (Slot& slot : m_slots) {
    if (slot.used) continue;
    slot = Slot{true, id, false};
    ++m_objectiveCount;
    // Three registrations require 3 completions; once SetRequiredCount(2) has run, before or
    // between them, the number stays 2.
    if (!m_requiredFixed) m_requiredCount = m_objectiveCount;
    return;
  }
}

bool MultiPlayerObjectivesMgr::SetRequiredCount(int32_t count) {
  if (count < 1 || count > kMaxObjectives) {
    PRINT_string(PRINT_CHANNEL_ALERT, "MPObjectivesMgr: required count %d is none of 1 to %d; it is left out.\n",
                 static_cast<int>(count), kMaxObjectives);
    return false;
  }
  m_requiredCount = count;
  m_requiredFixed = true;
  return true;
}

void MultiPlayerObjectivesMgr::ObjectiveComplete(uint32_t id, bool& allDone) {
  int32_t completed = 0;
  for (Slot& slot : m_slots) {
    if (!slot.used) continue;
    if (slot.objectiveId == id) slot.completed = true;
    // The tally is recounted from the slots on each call, so reporting the same id twice does not
    // count it twice.
    if (slot.completed) ++completed;
  }
  allDone = completed == m_requiredCount;
}

void MultiPlayerObjectivesMgr::LoadMPObjectivesMgrPropertiesTrigger(TriggerObject* trigger) {
  if (trigger == nullptr) return;
  const FlexProp& fields = trigger->GetProperty();
  MultiPlayerObjectivesMgr* manager = GetInstance(fields.GetInt(kSideField));
  if (manager == nullptr || !MPUtilities::IsObjectInMapVariation(trigger, g_GameSettings.GetMapVariation())) return;
  manager->SetRequiredCount(fields.GetInt(kRequiredField));
}

void MultiPlayerObjectivesMgr::DisplayMPObjectiveText() {
  if (!g_GameSettings.IsMultiplayer() || m_bDidRunAlready) return;
  // Raised before the checks below, so a variation without a name or a missing text also uses up
  // the level's one attempt instead of being looked up again every frame.
  m_bDidRunAlready = true;
  const int32_t variation = g_GameSettings.GetMapVariation();
  if (variation < 0 || variation >= kNamedVariations) return;
  char name[32];
  std::snprintf(name, sizeof name, "MP_Objective_%d_Name", static_cast<int>(variation));
  const char* text = System::StringTable::Find(ZQ::CRC32::CalcString(name));
  const kestrel::script::Steps& steps = kestrel::script::g_steps;
  if (text != nullptr && steps.showAllPlayersMessage != nullptr) {
    steps.showAllPlayersMessage(kObjectiveTextType, text, nullptr);
  }
}
