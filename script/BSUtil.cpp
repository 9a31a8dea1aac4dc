/*
 * Brings the script system up, steps it and takes it down, and wraps plain arguments into script
 * events and messages. Start-up prepares the timers, then the property data, then the placed
 * triggers; shutdown takes the triggers down first, then the timers, and the data last.
 */
#include "script/BSUtil.h"

#include <algorithm>

#include "game/Timer.h"
#include "script/BSObject.h"
#include "script/LevelPropertyData.h"
#include "script/PlacedTriggers.h"
#include "script/ProximityManagement.h"

namespace {
EScriptSystemState s_state = SCRIPT_SYSTEM_STATE_NONE;
constexpr float kMaxTimerStep = 6.0f;  // ticks: a long frame does not fire a burst
}  // namespace

void BSUtilInitScriptingSystem(bool restart) {
  ESM::Timer::Init();
  LoadPropertyAndPBSPData(restart);
  PlacedTriggers::CreateScriptObjects();
}

void BSUtilSetScriptingSystemState(EScriptSystemState state) { s_state = state; }

EScriptSystemState BSUtilGetScriptingSystemState() { return s_state; }

void BSUtilShutdownScriptingSystem() {
  PlacedTriggers::Shutdown();
  ESM::Timer::Shutdown();
  FreePropertyMemory();
}

void BSUtilUpdate(float dt) {
  // A 10-tick frame advances the timers by 6; the other 4 ticks are dropped, not carried over.
  ESM::Timer::UpdateTimers(std::min(dt, kMaxTimerStep));
  UpdateProximityTriggerStatus();
}

void BSObjectTriggerEvent(BSObject* object, int event, void* data, BSObject* sender) {
  if (object == nullptr) return;
  BSScriptEvent scriptEvent(static_cast<uint32_t>(event), data, sender);
  object->HandleEvent(scriptEvent);
}

void BSSendMessageToGroup(uint32_t group, uint32_t message, BSObject* sender, TriggerObject* trigger, BSObject* other,
                          void* data) {
  // Group 0 passes 0 and adds no target group, which addresses everybody; a non-zero group passes
  // 1 and must be added before the send.
  BSMessageEvent event(message, group == 0 ? 0 : 1, sender, trigger, other, data);
  if (group != 0) event.AddTargetBroadcastGroup(group);
  event.Send();
}
