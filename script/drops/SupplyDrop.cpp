/*
 * Drops a crate straight down onto a requested point and recycles one parachute between drops. A
 * request reaches StartSupplyDrop at once when m_ready is set, otherwise it waits in m_pending.
 * BeginUpdate then drives the rest: Fall lowers the crate and sets m_ready on landing, its next
 * call lets the parachute go, and ParkParachute times the fade, puts the parachute back and starts
 * the waiting drop. SaveState and ReadCheckpoint carry this progress through a checkpoint, but not
 * the two object pointers, which are looked up again by name.
 */
#include "script/drops/SupplyDrop.h"

#include <cmath>
#include <strings.h>

#include <vector>

#include "core/CMatrix.h"
#include "core/GameTicks.h"
#include "core/Print.h"
#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "scene/CScene.h"
#include "script/triggers/PositiveRecordValue.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/RequestedPosition.h"
#include "vehicles/SmartObjectInstance.h"
#include "vehicles/SmartObjectManager.h"

namespace {

SupplyDrop& SupplyDropOf(LeanStateMachine::IContext& context) { return static_cast<SupplyDrop&>(context); }

// A crate released at the landing height falls straight down onto it.
const CVector3 kStraightDown(0.0f, 0.0f, -1.0f);

// A missing or empty name matches nothing, so a record without a crate or parachute name leaves
// that pointer null.
bool Named(const SceneNode& node, const char* name) {
  const char* nodeName = node.GetName();
  return name != nullptr && name[0] != '\0' && nodeName != nullptr && strcasecmp(nodeName, name) == 0;
}

}  // namespace

const LeanStateMachine::Transition SupplyDrop::s_inactiveTransitions[] = {
    {ScriptEvent::kLevelStart, nullptr, &s_state_Ready, &Action_Setup},
    {},
};

const LeanStateMachine::Transition SupplyDrop::s_readyTransitions[] = {
    {ScriptEvent::kArm, nullptr, &s_state_Ready, nullptr},
    {kRequestMessage, nullptr, &s_state_Ready, &Action_RequestSupplyDrop},
    {},
};

const LeanStateMachine::State SupplyDrop::s_state_Inactive{"Inactive", nullptr, nullptr, s_inactiveTransitions};
const LeanStateMachine::State SupplyDrop::s_state_Ready{"Ready", nullptr, nullptr, s_readyTransitions};

void SupplyDrop::InitClass() {
  static BSObjectClassInfo s_info(kClassId, &CreateSupplyDrop, BSObject::kScriptObject);
  CheckpointMgr::RegisterRestoreHandler(kRestoreHandlerId, &FindByTriggerIndex);
}

void SupplyDrop::CreateSupplyDrop(BSObject* object, bool create) {
  CreateOrDelete<SupplyDrop>(object, create, s_state_Inactive, kClassId);
}

SupplyDrop* SupplyDrop::Of(BSObject* object) { return LSMContextBase::Of<SupplyDrop>(object, kClassId); }

SupplyDrop::SupplyDrop(BSObject* object) : LSMContextBase(object) { CScene::g_scene.Add(*this, nullptr); }

SupplyDrop::~SupplyDrop() { EventReceivers::Remove(*this); }

void SupplyDrop::CreateSupplyDropSOBs() {
  if (const TriggerObject* trigger = GetTrigger()) trigger->GetPosition(m_start);
  // The park position is taken only when this call finds the parachute. A later search for a
  // missing crate may run while the parachute is away from its place, and would otherwise record
  // the wrong spot.
  const bool parachuteMissing = m_parachute == nullptr;
  FindSupplyDropSOBs();
  if (parachuteMissing && m_parachute != nullptr) m_parachutePark = m_parachute->GetPosition();
}

void SupplyDrop::FindSupplyDropSOBs() {
  const char* crateName = GetProperty().GetString(kCrateNameField);
  const char* parachuteName = GetProperty().GetString(kParachuteNameField);
  std::vector<SmartObject::Instance*>* instances = SmartObject::Manager::GetInstancesPtr();
  if (instances == nullptr) return;
  for (SmartObject::Instance* object : *instances) {
    if (m_crate == nullptr && Named(*object, crateName)) m_crate = object;
    if (m_parachute == nullptr && Named(*object, parachuteName)) m_parachute = object;
  }
}

void SupplyDrop::RequestSupplyDrop(const CVector3& target) {
  if (m_crate == nullptr || m_parachute == nullptr) CreateSupplyDropSOBs();
  m_requestedTarget = target;
  if (m_ready) {
    StartSupplyDrop();
  } else {
    m_pending = true;
  }
}

void SupplyDrop::StartSupplyDrop() {
  // Leaving before the flags change keeps m_ready set, so a later request searches for the crate
  // again and can still start.
  if (m_crate == nullptr) return;
  // Only the height comes from the start: with a start height of 100 and a target of (10, 20, 5)
  // the release is (10, 20, 100), the fall (0, 0, -95) and its direction (0, 0, -1).
  const CVector3 release(m_requestedTarget.x, m_requestedTarget.y, m_start.z);
  // Kept apart from m_requestedTarget, which a request during the fall overwrites; this crate
  // still lands where it was sent.
  m_landingPosition = m_requestedTarget;
  const CVector3 fall = m_requestedTarget - release;
  const float length = fall.Length();
  m_fallDirection = length > 0.0f ? fall * (1.0f / length) : kStraightDown;
  CMatrix matrix(true);
  matrix.SetPos(release);
  m_crate->SetTMLocalToWorld(matrix);
  m_ready = false;
  m_falling = true;
  m_pending = false;
  m_crate->SetPosition(release);
  if (m_parachute == nullptr) return;
  m_parachute->SetPosition(release);
  AttachParachuteSOB();
  SendToParachute(kRequestMessage);
}

void SupplyDrop::AttachParachuteSOB() {
  if (m_crate == nullptr || m_parachute == nullptr) return;
  m_parachute->Attach(*m_crate, InheritFromParent::All, kParachuteAttachPoint);
  SendToParachute(kParachuteAttachedMessage);
  SendToParachute(kParachuteOpenMessage);
  // Undoes the fade-out of an earlier drop. Clearing the flag keeps ParkParachute from moving the
  // parachute away while it hangs on the crate.
  m_parachute->FadeIn(0.0f, 0.0f);
  m_parachuteFading = false;
}

void SupplyDrop::DetachParachuteSOB() {
  if (m_crate == nullptr || m_parachute == nullptr) return;
  m_parachute->Detach();
  m_parachute->FadeOut(kParachuteFadeSeconds, 0.0f);
  m_parachuteFading = true;
}

void SupplyDrop::SendToParachute(uint32_t message) {
  if (m_parachute == nullptr) return;
  SimpleEvent event(message);
  m_parachute->HandleEventOrMessage(event);
}

void SupplyDrop::BeginUpdate(float frames) {
  if (m_findAfterRestore) {
    m_findAfterRestore = false;
    // The plain search is used because the checkpoint has already supplied m_parachutePark;
    // CreateSupplyDropSOBs would replace it with the parachute's present position.
    FindSupplyDropSOBs();
  }
  const float seconds = frames * kSecondsPerTick;
  // A drop started here has just placed its crate, so the first fall step waits for the next
  // update.
  if (ParkParachute(seconds)) return;
  if (m_falling) Fall(seconds);
}

bool SupplyDrop::ParkParachute(float seconds) {
  if (!m_parachuteFading || m_parachute == nullptr) return false;
  m_fadeTimer += seconds;
  // The limit itself still counts as fading: from zero, in steps of 0.5 seconds, the tenth update
  // reaches 5.0 and the eleventh, at 5.5, parks the parachute.
  if (m_fadeTimer <= kParachuteFadeSeconds) return false;
  m_fadeTimer = 0.0f;
  m_parachute->SetPosition(m_parachutePark);
  m_parachuteFading = false;
  if (!m_pending) return false;
  StartSupplyDrop();
  return true;
}

// The crate lands on one update; the parachute is let go on the next.
void SupplyDrop::Fall(float seconds) {
  if (m_crate == nullptr) return;
  if (m_ready) {
    DetachParachuteSOB();
    m_falling = false;
  }
  const CVector3 next = m_crate->GetPosition() + m_fallDirection * (m_fallSpeed * seconds);
  // The last step is cut off at the ground: from height 5.5 at speed 10, a step of 0.1 seconds
  // gives 4.5, so a crate bound for height 5 is put at 5.
  if (next.z <= m_landingPosition.z) {
    m_crate->SetPosition(m_landingPosition);
    m_ready = true;
    SendToParachute(kLandedMessage);
  } else {
    m_crate->SetPosition(next);
  }
}

void SupplyDrop::Action_Setup(IContext& context, const IEvent&, const Transition&) {
  SupplyDrop& self = SupplyDropOf(context);
  // Runs at level start only. A restored supply drop skips it and takes its fall speed and start
  // from the checkpoint.
  self.m_fallSpeed = PositiveRecordValue(self.GetProperty().GetFloat(kFallSpeedField), kFallbackFallSpeed,
                                         self.LSMContextBase::GetName(), "fall speed");
  self.CreateSupplyDropSOBs();
  if (self.GetProperty().GetBool(kStartActiveField)) self.FireAtSelf(ScriptEvent::kArm, nullptr);
}

void SupplyDrop::Action_RequestSupplyDrop(IContext& context, const IEvent& event, const Transition&) {
  const CVector3* target = RequestedPosition(event);
  if (target == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "SupplyDrop %s: a request without a finite position is refused.\n",
                 SupplyDropOf(context).LSMContextBase::GetName());
    return;
  }
  SupplyDropOf(context).RequestSupplyDrop(*target);
}

// ---------------------------------------------------------------- checkpoints

bool SupplyDrop::HandleEventOrMessage(IEvent& event) {
  if (event.GetUID() == ScriptEvent::kRestore) ReadCheckpoint();
  return LeanStateMachine::HandleEventOrMessage(event);
}

void SupplyDrop::SaveState() {
  Command command{kRestoreHandlerId, GetTriggerIndex(GetTrigger())};
  command.SerializeValue(g_GameSettings);
  // ReadCheckpoint must read these values in exactly this order and with the same types; a value
  // added here needs its counterpart there.
  g_GameSettings.SerializeValue(m_landingPosition);
  g_GameSettings.SerializeValue(m_start);
  g_GameSettings.SerializeValue(m_fallDirection);
  g_GameSettings.SerializeValue(m_requestedTarget);
  g_GameSettings.SerializeValue(m_falling);
  g_GameSettings.SerializeValue(m_ready);
  g_GameSettings.SerializeValue(m_pending);
  g_GameSettings.SerializeValue(m_parachuteFading);
  g_GameSettings.SerializeValue(m_fallSpeed);
  g_GameSettings.SerializeValue(m_fadeTimer);
  CVector3 own = GetPosition();
  g_GameSettings.SerializeValue(own);
  g_GameSettings.SerializeValue(m_parachutePark);
}

void SupplyDrop::RestoreState(const Command& command) {
  // The restore event leads to ReadCheckpoint through HandleEventOrMessage. Its data points at
  // this local copy, so it must be handled before the function returns.
  Command copy = command;
  FireAtSelf(ScriptEvent::kRestore, &copy);
}

// Non-finite numbers (a damaged checkpoint) are not taken: the fall keeps its own.
void SupplyDrop::ReadCheckpoint() {
  g_GameSettings.SerializeValue(m_landingPosition);
  g_GameSettings.SerializeValue(m_start);
  g_GameSettings.SerializeValue(m_fallDirection);
  g_GameSettings.SerializeValue(m_requestedTarget);
  g_GameSettings.SerializeValue(m_falling);
  g_GameSettings.SerializeValue(m_ready);
  g_GameSettings.SerializeValue(m_pending);
  g_GameSettings.SerializeValue(m_parachuteFading);
  float fallSpeed = 0.0f;
  g_GameSettings.SerializeValue(fallSpeed);
  // Reading into a local uses up the stored value even when it is refused. A speed of zero would
  // leave the crate hanging, and a negative one would send it upward.
  if (std::isfinite(fallSpeed) && fallSpeed > 0.0f) m_fallSpeed = fallSpeed;
  float fadeTimer = 0.0f;
  g_GameSettings.SerializeValue(fadeTimer);
  // A NaN or infinite timer would fail the comparison in ParkParachute and park the parachute at
  // once; zero starts the fade time over.
  m_fadeTimer = std::isfinite(fadeTimer) ? fadeTimer : 0.0f;
  CVector3 own(0.0f, 0.0f, 0.0f);
  g_GameSettings.SerializeValue(own);
  SetPosition(own);
  g_GameSettings.SerializeValue(m_parachutePark);
  m_findAfterRestore = true;
}

ICheckpointable* SupplyDrop::FindByTriggerIndex(int32_t index) {
  // The global function needs the leading colons, because the member GetTrigger hides it inside
  // the class.
  TriggerObject* trigger = ::GetTrigger(index);
  return Of(trigger != nullptr ? trigger->GetBSObject() : nullptr);
}
