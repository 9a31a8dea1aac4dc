/*
 * Holds the list of a squad's objective points and moves the squad from one to another. Points
 * list themselves through RegisterObjPoint, and outside a checkpoint restore
 * SetCurrentObjPointByID is where the current point changes. It sends the old and new points their
 * events, and points call back into it when they are activated, reached or done waiting. The
 * changed flag it raises stays up until the squad manager clears it. The queries forward to the
 * current point and have a fixed answer without one.
 */
#include "ai/squads/ObjectiveController.h"

#include "ai/squads/ObjectiveManager.h"
#include "ai/squads/ObjectivePoint.h"
#include "core/Print.h"
#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "objects/LODManager.h"
#include "scene/CScene.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/TriggerObject.h"

namespace AI {

void ObjectiveController::InitClass() {
  // FindByIndex turns the index written by SaveState back into a controller.
  CheckpointMgr::RegisterRestoreHandler(kRestoreHandlerId, &FindByIndex);
}

// The manager's table holds a bare pointer to this controller, which would dangle if it stayed
// after the squad is gone.
ObjectiveController::~ObjectiveController() { ObjectiveManager::Instance().Unregister(this); }

void ObjectiveController::Init(uint32_t firstId, uint32_t squadId, const char* name) {
  ObjectiveManager::Instance().Register(squadId, this);
  // Only the pointer is kept, so the name must outlive the controller.
  m_squadName = name;
  m_firstId = firstId;
}

void ObjectiveController::RegisterObjPoint(ObjectivePoint* point) {
  if (point == nullptr) return;
  if (m_count >= kMaxPoints) {
    PRINT_string(PRINT_CHANNEL_ALERT, "ObjectiveController %s: %d points already; point 0x%08X is not listed\n",
                 m_squadName != nullptr ? m_squadName : "", m_count, point->GetId());
    return;
  }
  m_points[m_count++] = point;
  // The point is listed first because SetCurrentObjPointByID finds listed points only. A first id
  // of 0 means that no point becomes current by itself.
  if (m_firstId != 0 && m_firstId == point->GetId()) SetCurrentObjPointByID(m_firstId);
}

ObjectivePoint* ObjectiveController::FindPoint(uint32_t id) const {
  for (int32_t i = 0; i < m_count; ++i) {
    if (m_points[i]->GetId() == id) return m_points[i];
  }
  return nullptr;
}

void ObjectiveController::SetCurrentObjPointByID(uint32_t id) {
  ObjectivePoint* point = FindPoint(id);
  // The test against m_current also ends a recursion: the activate event below makes the point
  // call this method again with its own id.
  if (point == nullptr || point == m_current) return;
  ObjectivePoint* old = m_current;
  // Must be set before the events go out. Going from point 1 to point 2, the activate event leads
  // point 2 back here with id 2, and the call returns only because m_current is already point 2.
  m_current = point;
  m_objectiveChanged = true;
  if (old != nullptr) {
    SimpleEvent deactivate(ScriptMessage::kDeactivate);
    old->HandleEventOrMessage(deactivate);
  }
  SimpleEvent activate(ScriptMessage::kActivate);
  point->HandleEventOrMessage(activate);
}

void ObjectiveController::Update(const CVector3& squadPosition) {
  if (m_current == nullptr) return;
  TriggerObject* trigger = m_current->GetTrigger();
  // The event goes out on every update while the squad stands in the volume. A point listens for
  // it only in its Active state, so its messages are not sent again until it has been reactivated.
  if (trigger == nullptr || !IsPointInTrigger(*trigger, squadPosition)) return;
  SimpleEvent reached(ObjectivePoint::kObjectiveReachedEvent);
  m_current->HandleEventOrMessage(reached);
}

bool ObjectiveController::GetObjectiveProperty(uint32_t mask) const {
  // All bits of the mask must be set: flags 0x2 fail the mask 0x6, flags 0x7 pass it. With a
  // current point, a mask of 0 is true.
  return m_current != nullptr && (m_current->GetFlags() & mask) == mask;
}

float ObjectiveController::GetSquadRadius() const { return m_current != nullptr ? m_current->GetSquadRadius() : 0.0f; }

float ObjectiveController::GetMicroObjectiveThreshold() const {
  return m_current != nullptr ? m_current->GetMicroObjectiveThreshold() : 0.0f;
}

float ObjectiveController::GetSquadMaintainDistance() const {
  // Without a point the three distances are -1, not 0 as for the radius, so callers must expect a
  // negative value.
  return m_current != nullptr ? m_current->GetMaintainDistance() : -1.0f;
}

float ObjectiveController::GetSquadEngagementDistance() const {
  return m_current != nullptr ? m_current->GetEngagementDistance() : -1.0f;
}

float ObjectiveController::GetSquadBreakingDistance() const {
  return m_current != nullptr ? m_current->GetBreakingDistance() : -1.0f;
}

uint32_t ObjectiveController::GetTacticList() const { return m_current != nullptr ? m_current->GetTacticsList() : 0; }

int32_t ObjectiveController::GetLocomotionSpeed() const {
  return m_current != nullptr ? m_current->GetLocomotionSpeed() : ObjectivePoint::kDefaultLocomotionSpeed;
}

int32_t ObjectiveController::GetIdleStance() const { return m_current != nullptr ? m_current->GetIdleStance() : 0; }

uint32_t ObjectiveController::GetFormation() const { return m_current != nullptr ? m_current->GetFormation() : 0; }

uint32_t ObjectiveController::GetAILODSetting() const {
  return m_current != nullptr ? m_current->GetAILODSetting() : LODController::kSettingAll;
}

bool ObjectiveController::DoesTargetGroupMatch(const FlexPropList& list) const {
  if (m_current == nullptr) return true;
  return m_current->DoesTargetGroupMatch(list);
}

CVector3 ObjectiveController::GetPosition() const {
  if (m_current == nullptr) return {0.0f, 0.0f, 0.0f};
  if ((m_current->GetFlags() & ObjectivePoint::kHeadForPlayer) != 0) {
    // The first avatar in the player role wins; if there is none, the point's own position serves.
    for (int i = 0; i < CScene::g_scene.GetNumAvatars(); ++i) {
      SceneNode* avatar = CScene::g_scene.GetAvatar(i);
      if (avatar != nullptr && avatar->IsPlayerRole()) return avatar->GetPosition();
    }
  }
  return m_current->GetPosition();
}

CVector3 ObjectiveController::GetDirectionVector() const {
  return m_current != nullptr ? m_current->GetDirectionVector() : CVector3(0.0f, 0.0f, 0.0f);
}

void ObjectiveController::SaveState() {
  // The index is the place in the manager's table, so it leads back to this squad only if the
  // controllers are registered in the same order at the restore. An unregistered controller saves
  // -1, for which FindByIndex gives null.
  Command command{kRestoreHandlerId, ObjectiveManager::Instance().IndexOf(this)};
  command.SerializeValue(g_GameSettings);
  uint32_t firstId = m_firstId;
  bool changed = m_objectiveChanged;
  uint32_t currentId = m_current != nullptr ? m_current->GetId() : 0;
  // RestoreState reads these three values with the same order and widths; change both together.
  g_GameSettings.SerializeValue(firstId, 32);
  g_GameSettings.SerializeValue(changed);
  g_GameSettings.SerializeValue(currentId, 32);
}

// No activate or deactivate events: the points restore their own states.
void ObjectiveController::RestoreState(const Command&) {
  uint32_t firstId = 0;
  bool changed = false;
  uint32_t currentId = 0;
  g_GameSettings.SerializeValue(firstId, 32);
  g_GameSettings.SerializeValue(changed);
  g_GameSettings.SerializeValue(currentId, 32);
  m_firstId = firstId;
  m_objectiveChanged = changed;
  // Assigned directly, since SetCurrentObjPointByID would also raise the changed flag just
  // restored. An id that no listed point has leaves the current point as it was.
  if (ObjectivePoint* point = FindPoint(currentId)) m_current = point;
}

ICheckpointable* ObjectiveController::FindByIndex(int32_t index) {
  return ObjectiveManager::Instance().GetController(index);
}

}  // namespace AI
