/*
 * Turns the first player's view onto a target for a scripted request, holds it there and gives it
 * back. Pitch finds the target by broadcast group and takes over view mode, weapon and controls.
 * UpdateView then eases yaw and pitch towards the target until both are aligned and the hold has
 * run out. m_stepping says the turn is being updated, m_done that it has finished, and m_started
 * that the view is still held. A request that does not wait stays held after it is done, until
 * Catch restores the player.
 */
#include "player/control/LookAtController.h"

#include <cmath>

#include "core/MathFun.h"
#include "core/Print.h"
#include "objects/CSoldierObject.h"
#include "objects/IAnimObjectFactory.h"
#include "player/Player/Player.h"
#include "player/interfaces/PlayerSteps.h"
#include "render/CCamera.h"
#include "scene/CScene.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/TriggerObject.h"
#include "vehicles/SmartObjectInstance.h"
#include "vehicles/SmartObjectManager.h"

namespace CinematicTools {

namespace {

using kestrel::core::kPi;
using kestrel::core::kTwoPi;

// fmod keeps the sign of its argument, so a negative angle needs one more turn added: a heading
// along +X comes in as -pi/2 and leaves as 3 pi/2.
float WrapTwoPi(float angle) {
  angle = std::fmod(angle, kTwoPi);
  return angle < 0.0f ? angle + kTwoPi : angle;
}

// goal - current on the short way round, in (-pi, pi].
float ShortestDifference(float goal, float current) {
  // From 6.2 to 0.1 the plain difference is -6.1; adding a full turn gives about 0.18, the short
  // way across zero.
  float difference = std::fmod(goal - current, kTwoPi);
  if (difference > kPi) difference -= kTwoPi;
  if (difference <= -kPi) difference += kTwoPi;
  return difference;
}

// The heading of a direction (0 faces +Y, counter-clockwise), in [0, 2 pi).
float HeadingOf(const CVector3& direction) { return WrapTwoPi(std::atan2(-direction.x, direction.y)); }

// The elevation of a direction above the horizontal, in [-pi/2, pi/2].
float ElevationOf(const CVector3& direction) {
  // The square root is never negative, which keeps the result within a quarter turn either way. A
  // vertical direction needs no special case, as atan2 accepts a zero second argument.
  return std::atan2(direction.z, std::sqrt(direction.x * direction.x + direction.y * direction.y));
}

bool ListsGroup(const BSObject* object, uint32_t group) {
  // An absent object lists no group, so callers may pass GetBSObject's result unchecked.
  if (object == nullptr) return false;
  for (int i = 0; i < object->GetNumBroadcastGroups(); ++i) {
    if (object->GetBroadcastGroup(i) == group) return true;
  }
  return false;
}

// Null when avatar 0 is missing or is not a Player; each caller tests for it.
Player* FirstPlayer() {
  SceneNode* avatar = CScene::g_scene.GetAvatar(0);
  return avatar != nullptr ? SceneNodeCast<Player>(avatar) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- targets

BSObject* LookAtTriggerTarget::GetBSObject() const { return m_trigger.GetBSObject(); }

void LookAtTriggerTarget::GetPosition(CVector3& out) const { m_trigger.GetPosition(out); }

// ---------------------------------------------------------------- the controller

LookAtController* LookAtController::m_pLookAtController = nullptr;

void LookAtController::InitClass() {
  if (m_pLookAtController == nullptr) {
    m_pLookAtController = new LookAtController;
    s_holder = m_pLookAtController;
    return;
  }
  // A later call keeps the same object and only empties its list. Restart is the one that also
  // drops a request.
  m_pLookAtController->Reset();
}

void LookAtController::Restart() {
  LookAtController* controller = m_pLookAtController;
  if (controller == nullptr) return;
  // The request is dropped without the restoring work of Catch: view mode, weapon, lock and
  // letterbox are not touched here.
  controller->m_stepping = false;
  controller->m_done = true;
  controller->ClearRequest();
  controller->Reset();
}

void LookAtController::Reset() {
  // The list holds borrowed pointers, so they are cleared and not deleted.
  for (ILookAtTarget*& target : m_targets) target = nullptr;
  m_numTargets = 0;
}

int LookAtController::IndexOf(const ILookAtTarget& target) const {
  for (int index = 0; index < m_numTargets; ++index) {
    if (m_targets[index] == &target) return index;
  }
  return -1;
}

bool LookAtController::Add(ILookAtTarget& target) {
  if (IndexOf(target) >= 0) return false;
  const BSObject* object = target.GetBSObject();
  const int groups = object != nullptr ? object->GetNumBroadcastGroups() : 0;
  // A target is refused when one already listed shares any of its groups, so that a group leads to
  // one registered target. A target without a script object has no groups and passes.
  for (int i = 0; i < groups; ++i) {
    if (FindListedTarget(object->GetBroadcastGroup(i)).found) return false;
  }
  if (m_numTargets >= kMaxTargets) {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "LookAtController::Add - all %d look-at targets are taken; the target is not registered\n",
                 kMaxTargets);
    return false;
  }
  m_targets[m_numTargets++] = &target;
  return true;
}

void LookAtController::Remove(ILookAtTarget& target) {
  const int index = IndexOf(target);
  if (index >= 0) {
    m_stepping = false;
    m_done = true;
    // Later entries move down one place, so the list stays dense and in order of registration: A,
    // B, C without A becomes B, C, null. The searches rely on meeting no null below m_numTargets.
    for (int next = index + 1; next < m_numTargets; ++next) m_targets[next - 1] = m_targets[next];
    m_targets[--m_numTargets] = nullptr;
    if (m_target == &target) m_target = nullptr;
    return;
  }
  // A target in use need not be listed, since soldiers and smart objects are found by their own
  // searches.
  if (m_target != &target) return;
  // Told here because m_target is cleared next, and the Catch that EndRequest may run can then no
  // longer tell it.
  target.SetLookAtTargetUsed();
  m_target = nullptr;
  EndRequest();
}

LookAtController::Found LookAtController::FindNPCLookAtTarget(uint32_t group) const {
  IAnimObjectFactory* factory = IAnimObjectFactory::GetSingleton();
  if (factory == nullptr) return {};
  GameObjectFactory& soldiers = factory->GetSoldierPool();
  // The walk ends at the pool's last live soldier (a pool that was shut down has none).
  GameObjectFactory::Cursor cursor = soldiers.Begin();
  int32_t live = soldiers.GetUsed();
  // Empty slots are passed over without lowering the live count. With three soldiers in slots 0, 1
  // and 5, the walk stops after slot 5.
  for (int32_t slot = 0; live > 0 && slot < soldiers.GetCapacity(); ++slot, cursor.Next()) {
    IGameObject* object = cursor.Header()->object;
    if (object == nullptr) continue;
    --live;
    CSoldierObject* soldier = static_cast<CSoldierObject*>(static_cast<CAnimObject*>(object));
    // The first soldier that lists the group settles the search, even if his target is null. Pitch
    // then looks no further and SetActionParameters turns the request down.
    if (ListsGroup(soldier->GetBSObject(), group)) return {true, soldier->GetLookAtTarget()};
  }
  return {};
}

LookAtController::Found LookAtController::FindSOBLookAtTarget(uint32_t group) const {
  const std::vector<SmartObject::Instance*>* instances = SmartObject::Manager::GetInstancesPtr();
  if (instances == nullptr) return {};
  for (SmartObject::Instance* instance : *instances) {
    ILookAtTarget* target = instance->GetLookAtTarget();
    // Unlike a soldier, an instance without a target is skipped and the search goes on.
    if (target != nullptr && ListsGroup(target->GetBSObject(), group)) return {true, target};
  }
  return {};
}

LookAtController::Found LookAtController::FindListedTarget(uint32_t group) const {
  for (int index = 0; index < m_numTargets; ++index) {
    if (ListsGroup(m_targets[index]->GetBSObject(), group)) return {true, m_targets[index]};
  }
  return {};
}

void LookAtController::Pitch(const PitchProperties& request) {
  // Only a request with exactly one group is served; any other leaves a running look-at as it is.
  if (request.groups.GetCount() != 1) return;
  const uint32_t group = request.groups.Get(0);
  // Soldiers come first, then smart objects, then registered targets. When none matches, the
  // present look-at carries on undisturbed.
  Found found = FindNPCLookAtTarget(group);
  if (!found.found) found = FindSOBLookAtTarget(group);
  if (!found.found) found = FindListedTarget(group);
  if (!found.found) return;
  // A running look-at, or one that finished its hold and still holds the view, is
  // given back first, so that the view mode saved below is the player's own.
  if (!m_done || m_started) Catch();
  if (!SetActionParameters(request, found.target)) return;
  if (Player* player = FirstPlayer()) {
    CCamera* camera = player->GetCamera();
    const auto openLetterBox = kestrel::player::g_steps.openLetterBox;
    if (camera != nullptr && openLetterBox != nullptr) openLetterBox(*camera, kLetterBoxTime);
  }
}

bool LookAtController::SetActionParameters(const PitchProperties& request, ILookAtTarget* target) {
  Player* player = FirstPlayer();
  if (target == nullptr || player == nullptr) {
    ClearRequest();
    return false;
  }
  m_request = request;
  m_request.flag = 0;
  m_target = target;
  m_stepping = true;
  m_done = false;
  m_holdTimer = 0.0f;
  m_started = true;
  // Taken before the view mode changes, so the turn begins from what the player was seeing.
  SetActionOrientation(*player);
  m_savedViewMode = player->GetViewMode();
  if (m_savedViewMode != Player::kViewLookAt) player->SetViewMode(Player::kViewLookAt, false);
  // The hidden weapon, the lowered flag and the lock below are each undone in Catch; a change to
  // one side needs its match on the other.
  if (PlayerWeaponObject* weapon = player->GetCurrentPlayerWeapon()) {
    weapon->TriggerScriptEvent(static_cast<int>(ScriptMessage::kHideWeapon), nullptr);
    weapon->SetStateFlags(PlayerWeaponObject::kLoweredFlag);
  }
  player->Enable(IAvatarContext::kLockedFlag);
  return true;
}

// The turn starts from where the camera looks; all look directions are measured from
// its eye.
void LookAtController::SetActionOrientation(Player& player) {
  const CCamera* camera = player.GetCamera();
  m_startCamera = camera != nullptr ? camera->GetTMLocalToWorld() : player.View().GetMatrix();
  const CVector3 front = m_startCamera.GetFront();
  m_yaw = HeadingOf(front);
  m_pitch = ElevationOf(front);
}

// An owner may go while it is asked (its target removed from the controller): the
// target is asked nothing more.
void LookAtController::UpdateLookAtTargetPosition() {
  ILookAtTarget* target = m_target;
  CMatrix attach;
  // Id 0 means no attach point. If the lookup fails, the target's own position is used below.
  if (m_request.attachPointId != 0 && target->GetAttachPointMatrix(m_request.attachPointId, attach)) {
    // The request may have been cleared during the call, so the target pointer is compared before
    // it is used again.
    if (m_target != target) return;
    CMatrix toWorld(true);
    target->GetLocalToWorldMatrix(toWorld);
    CMatrix world;
    // The attach point's matrix is relative to the target, and the target's own matrix carries it
    // into the world.
    world.Multiply(attach, toWorld);
    m_targetPoint = world.GetPos();
    return;
  }
  if (m_target == target) target->GetPosition(m_targetPoint);
}

void LookAtController::UpdateView(float dt) {
  if (m_stepping) UpdateTargetView(dt);
}

void LookAtController::UpdateTargetView(float dt) {
  Player* player = FirstPlayer();
  // A finished look-at ends here, on the call after the one that set m_done. The same path covers
  // a target or player that has gone.
  if (m_done || m_target == nullptr || !m_target->IsValid() || player == nullptr) {
    EndRequest();
    return;
  }
  UpdateLookAtTargetPosition();
  // Asking the target for its position can remove it, and Remove clears m_stepping.
  if (!m_stepping) return;
  CVector3 direction = m_targetPoint - m_startCamera.GetPos();
  // A target exactly at the eye has no direction to scale.
  if (direction.Length() != 0.0f) direction.SetLength(1.0f);
  bool aligned = true;
  const float yawGoal = HeadingOf(direction);
  const float yawStep = ShortestDifference(yawGoal, m_yaw);
  if (std::fabs(yawStep) > kAlignedTolerance) {
    // Each call closes the fraction kTurnStep of what is left, whatever dt is, so the turn slows
    // as it nears the goal. Were the fraction 0.1, a gap of 1.0 would shrink to 0.9 and then 0.81.
    m_yaw = WrapTwoPi(m_yaw + kTurnStep * yawStep);
    player->SetYaw(m_yaw);
    aligned = false;
  } else {
    m_yaw = yawGoal;
  }
  const float pitchGoal = ElevationOf(direction);
  // Elevations stay within a quarter turn of level, so a plain difference is already the short
  // way.
  const float pitchStep = pitchGoal - m_pitch;
  if (std::fabs(pitchStep) > kAlignedTolerance) {
    m_pitch += kTurnStep * pitchStep;
    player->SetPitch(m_pitch);
    aligned = false;
  } else {
    m_pitch = pitchGoal;
  }
  // The hold runs only in frames where both angles are aligned. A target that moves away pauses
  // the timer without resetting it.
  if (!aligned) return;
  // A zero hold finishes on alignment and keeps the division below from seeing 0.
  if (m_request.holdDuration == 0.0f) {
    m_done = true;
    return;
  }
  // Progress is judged before dt is added. With a hold of 1.0 and steps of 0.5, the aligned calls
  // see 0, 0.5 and 1.0, and the third one finishes.
  const float progress = m_holdTimer > 0.0f ? m_holdTimer / m_request.holdDuration : 0.0f;
  if (progress >= 1.0f) m_done = true;
  m_holdTimer += dt;
}

void LookAtController::EndRequest() {
  m_stepping = false;
  m_done = true;
  // Without the wait the view stays held here, and a later Catch or the next Pitch gives it back.
  if (!m_request.wait) return;
  // Copied first, because Catch clears the request that holds it. The sequence resumes only after
  // the player has the view back.
  IGagActor* actor = m_request.actor;
  Catch();
  const auto resume = kestrel::player::g_steps.resumeSequence;
  if (actor != nullptr && resume != nullptr) resume(*actor);
}

void LookAtController::Catch() {
  Player* player = FirstPlayer();
  // m_started keeps the restoring work to once per request, and a Catch with nothing held skips
  // it.
  if (m_started && player != nullptr) {
    CCamera* camera = player->GetCamera();
    // Copied before the camera is attached again, which may move it. The player's yaw and pitch
    // are then set from this copy, so he goes on looking the way the cinematic left him.
    const CMatrix kept = camera != nullptr ? camera->GetTMLocalToWorld() : player->View().GetMatrix();
    if (camera != nullptr && camera->GetParent() != player) player->AttachCamera(*camera);
    const CVector3 front = kept.GetFront();
    player->SetYaw(HeadingOf(front));
    player->SetPitch(ElevationOf(front));
    if (PlayerWeaponObject* weapon = player->GetCurrentPlayerWeapon()) {
      weapon->TriggerScriptEvent(static_cast<int>(ScriptMessage::kShowWeapon), nullptr);
      weapon->ClearStateFlags(PlayerWeaponObject::kLoweredFlag);
    }
    player->Disable(IAvatarContext::kLockedFlag);
    if (player->GetViewMode() != m_savedViewMode) player->SetViewMode(m_savedViewMode, false);
    if (m_target != nullptr && m_target->IsValid()) m_target->SetLookAtTargetUsed();
    const auto closeLetterBox = kestrel::player::g_steps.closeLetterBox;
    if (camera != nullptr && closeLetterBox != nullptr) closeLetterBox(*camera);
  }
  // Done even when no player was there to restore, so the controller is idle after every Catch.
  m_stepping = false;
  m_done = true;
  ClearRequest();
}

void LookAtController::ClearRequest() {
  // Resets the wait and the actor along with the rest. m_stepping and m_done are left to the
  // callers.
  m_request = PitchProperties{};
  m_target = nullptr;
  m_started = false;
}

}  // namespace CinematicTools
