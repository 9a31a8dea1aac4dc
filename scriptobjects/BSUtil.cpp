#include "scriptobjects/BSUtil.h"

#include <algorithm>
#include <vector>

#include "core/CRC32.h"
#include "core/Print.h"
#include "game/Timer.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/LevelPropertyData.h"
#include "scriptobjects/PlacedTriggers.h"
#include "scriptobjects/ProximityManagement.h"

namespace {
EScriptSystemState s_state = SCRIPT_SYSTEM_STATE_NONE;
constexpr float kMaxTimerStep = 6.0f;  // ticks: a long frame does not fire a burst
// The objects CreateBSObject made, in the order made.
std::vector<BSObject*> s_createdObjects;

void DestroyCreatedObject(BSObject* object) {
  const BSObjectClassInfo* info = BSObjectClassInfo::Find(object->GetClassId());
  if (info != nullptr && info->GetCallback() != nullptr) info->GetCallback()(object, false);
  delete object;
}
}  // namespace

void BSUtilInitScriptingSystem(bool restart) {
  ESM::Timer::Init();
  LoadPropertyAndPBSPData(restart);
  PlacedTriggers::CreateScriptObjects();
}

void BSUtilSetScriptingSystemState(EScriptSystemState state) { s_state = state; }

EScriptSystemState BSUtilGetScriptingSystemState() { return s_state; }

void BSUtilShutdownScriptingSystem() {
  // The newest first: an object made by another's callback goes before its maker.
  while (!s_createdObjects.empty()) {
    BSObject* object = s_createdObjects.back();
    s_createdObjects.pop_back();
    DestroyCreatedObject(object);
  }
  PlacedTriggers::Shutdown();
  ESM::Timer::Shutdown();
  FreePropertyMemory();
}

void BSUtilUpdate(float dt) {
  ESM::Timer::UpdateTimers(std::min(dt, kMaxTimerStep));
  UpdateProximityTriggerStatus();
}

BSObject* CreateBSObject(const char* className, TriggerObject* trigger) {
  if (className == nullptr) return nullptr;
  const uint32_t classId = ZQ::CRC32::CalcString(className);
  const BSObjectClassInfo* info = BSObjectClassInfo::Find(classId);
  if (info == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "CreateBSObject: no script class %s\n", className);
    return nullptr;
  }
  BSObject* object = new BSObject(trigger, classId);
  if (object == nullptr) return nullptr;
  s_createdObjects.push_back(object);
  if (info->GetCallback() != nullptr) info->GetCallback()(object, true);
  return object;
}

void DestroyBSObject(BSObject* object) {
  const auto found = std::find(s_createdObjects.begin(), s_createdObjects.end(), object);
  if (object == nullptr || found == s_createdObjects.end()) return;
  s_createdObjects.erase(found);
  DestroyCreatedObject(object);
}

int BSUtilGetNumCreatedObjects() { return static_cast<int>(s_createdObjects.size()); }

void BSObjectTriggerEvent(BSObject* object, int event, void* data, BSObject* sender) {
  if (object == nullptr) return;
  BSScriptEvent scriptEvent(static_cast<uint32_t>(event), data, sender);
  object->HandleEvent(scriptEvent);
}

void BSSendMessageToGroup(uint32_t group, uint32_t message, BSObject* sender, TriggerObject* trigger, BSObject* other,
                          void* data) {
  BSMessageEvent event(message, group == 0 ? 0 : 1, sender, trigger, other, data);
  if (group != 0) event.AddTargetBroadcastGroup(group);
  event.Send();
}
