/*
 * Gives the mode classes their common ground: a place in the scene, limits and times read from the
 * placed object's properties, and messages to its groups.
 */
#include "script/objectives/PlacedMode.h"

#include "core/GameTicks.h"
#include "core/Print.h"
#include "scene/CScene.h"
#include "scriptobjects/BSUtil.h"
#include "scriptobjects/TriggerObject.h"

PlacedMode::PlacedMode(BSObject* object) : ObjectiveBaseClass(object), LSMContextBase(object) {
  CScene::g_scene.Add(*this, nullptr);
}

// Taken off here so that the event receivers keep no pointer to a destroyed mode.
PlacedMode::~PlacedMode() { EventReceivers::Remove(*this); }

void PlacedMode::SetScoreLimitFrom(uint32_t field) {
  const int32_t matchLimit = g_GameSettings.GetMPPointLimit();
  // Only -1 counts as unset: a match limit of 0 is kept and the field is not read.
  SetScoreLimit(matchLimit != -1 ? matchLimit : GetProperty().GetInt(field));
}

float PlacedMode::WholeSecondsAsTicks(uint32_t field, const char* modeClass, const char* what) const {
  const int32_t seconds = GetProperty().GetInt(field);
  // At 59.94 ticks a second, 10 gives 599.4; -3 falls through to the message and gives 0.
  if (seconds >= 0) return static_cast<float>(seconds) * kTicksPerSecond;
  PRINT_string(PRINT_CHANNEL_ALERT, "%s %s: %s %d s is below 0; taken as 0.\n", modeClass, NameOf(GetBSObject()), what,
               static_cast<int>(seconds));
  return 0.0f;
}

void PlacedMode::SendToGroup(uint32_t group, uint32_t message) const {
  BSSendMessageToGroup(group, message, GetBSObject(), nullptr, nullptr, nullptr);
}

const char* PlacedMode::NameOf(const BSObject* object) {
  const TriggerObject* trigger = object != nullptr ? object->GetTrigger() : nullptr;
  return trigger != nullptr ? trigger->GetName() : "?";
}
