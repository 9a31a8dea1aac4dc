#include "script/BSUtil.h"

#include <algorithm>

#include "game/Timer.h"
#include "script/LevelPropertyData.h"
#include "script/ProximityManagement.h"

namespace {
EScriptSystemState s_state = SCRIPT_SYSTEM_STATE_NONE;
constexpr float kMaxTimerStep = 6.0f;  // ticks: a long frame does not fire a burst
}  // namespace

void BSUtilInitScriptingSystem(bool restart) {
  ESM::Timer::Init();
  LoadPropertyAndPBSPData(restart);
}

void BSUtilSetScriptingSystemState(EScriptSystemState state) { s_state = state; }

EScriptSystemState BSUtilGetScriptingSystemState() { return s_state; }

void BSUtilShutdownScriptingSystem() {
  ESM::Timer::Shutdown();
  FreePropertyMemory();
}

void BSUtilUpdate(float dt) {
  ESM::Timer::UpdateTimers(std::min(dt, kMaxTimerStep));
  UpdateProximityTriggerStatus();
}

void BSObjectTriggerEvent(BSObject*, int, void*, BSObject*) {}

void BSSendMessageToGroup(uint32_t, uint32_t, BSObject*, TriggerObject*, BSObject*, void*) {}
