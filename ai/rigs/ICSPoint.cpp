/*
 * Drives a placed scene point through three states, with transition tables choosing the action for
 * each event. Level start copies the placed record into members, and activation makes the rig. The
 * rig then sends its enter and exit events here, where RunReaction turns them into a sound and
 * group messages. Leaving Active destroys the rig and may arm the timer, whose activate message
 * starts the next round. Checkpoints bypass the tables: ReadCheckpoint sets the state itself and
 * then brings rig and timer into line with it.
 */
#include "ai/rigs/ICSPoint.h"

#include "ai/rigs/RigEvents.h"
#include "ai/rigs/RigManager.h"
#include "ai/rigs/RigPointEvents.h"
#include "audio/GameSoundEvents.h"
#include "core/GameTicks.h"
#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "game/EventReceivers.h"
#include "game/Services.h"
#include "objects/CSoldierObject.h"
#include "objects/IAgentBody.h"
#include "objects/ISoldierAgent.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/BSUtil.h"
#include "scriptobjects/FlexPropDatabase.h"
#include "scriptobjects/ScriptMessages.h"

namespace AI::RuntimeRig {

using Transition = LeanStateMachine::Transition;
using State = LeanStateMachine::State;

const Transition ICSPoint::s_inactiveTransitions[] = {
    {ScriptEvent::kLevelStart, nullptr, &s_state_Inactive, &Action_OnInit},
    {ScriptMessage::kActivate, nullptr, &s_state_Active, &Action_OnActivate},
    {ScriptMessage::kDisable, nullptr, &s_state_Disabled, &Action_OnDeactivate},
    {},
};

// Rig events, queries and play have rows only here, so an inactive point neither reacts to
// soldiers nor answers a query.
const Transition ICSPoint::s_activeTransitions[] = {
    {ScriptMessage::kDeactivate, nullptr, &s_state_Inactive, &Action_OnDeactivate},
    {ScriptMessage::kDisable, nullptr, &s_state_Disabled, &Action_OnDeactivate},
    {RigEnterEvent::kUID, nullptr, &s_state_Active, &Action_OnNpcEnterICS},
    {RigExitEvent::kUID, nullptr, &s_state_Active, &Action_OnNpcExitICS},
    {QueryICSEvent::kUID, nullptr, &s_state_Active, &Action_OnQueryIcs},
    {ScriptMessage::kPlay, nullptr, &s_state_Active, &Action_OnPlay},
    {kRigEventMessages[0], nullptr, &s_state_Active, &Action_OnEvent<0>},
    {kRigEventMessages[1], nullptr, &s_state_Active, &Action_OnEvent<1>},
    {kRigEventMessages[2], nullptr, &s_state_Active, &Action_OnEvent<2>},
    {kRigEventMessages[3], nullptr, &s_state_Active, &Action_OnEvent<3>},
    {kRigEventMessages[4], nullptr, &s_state_Active, &Action_OnEvent<4>},
    {},
};

const State ICSPoint::s_state_Inactive{"Inactive", nullptr, nullptr, s_inactiveTransitions};
const State ICSPoint::s_state_Active{"Active", nullptr, nullptr, s_activeTransitions};
// Without a transition table, an activate message from a timer still armed finds no row here. Only
// ReadCheckpoint, which calls SetState directly, leads out.
const State ICSPoint::s_state_Disabled{"Disabled"};

namespace {

// The position in this array is the state number written to checkpoints, so GetStateIndex and
// ReadCheckpoint both depend on this order.
const State* const kICSPointStates[] = {&ICSPoint::s_state_Inactive, &ICSPoint::s_state_Active, &ICSPoint::s_state_Disabled};

}  // namespace

void ICSPoint::InitClass() {
  static BSObjectClassInfo s_info(kClassId, &Creator, 0);
  CheckpointMgr::RegisterRestoreHandler(kRestoreHandlerId, &FindByTriggerIndex);
}

void ICSPoint::Creator(BSObject* object, bool create) {
  CreateOrDelete<ICSPoint>(object, create, s_state_Inactive, kClassId);
}

ICSPoint* ICSPoint::Of(BSObject* object) { return LSMContextBase::Of<ICSPoint>(object, kClassId); }

ICSPoint::ICSPoint(BSObject* object) : LSMContextBase(object) {}

ICSPoint::~ICSPoint() {
  // The timer holds this point as its target, so it must not outlive it.
  m_timer.Cancel();
  // A soldier leaving the point in play tells it; when the level is torn down nobody
  // does, and the soldiers may already be gone: the point forgets its soldier without
  // touching him.
  if (!kestrel::game::LevelInPlay()) m_soldier = nullptr;
  Deactivate();
  EventReceivers::Remove(*this);
}

bool ICSPoint::HandleEventOrMessage(IEvent& event) {
  // The record is read before the event reaches the state machine, which therefore already sees
  // the restored state.
  if (event.GetUID() == ScriptEvent::kRestore) {
    const BSScriptEvent* scriptEvent = event.AsBSScriptEvent();
    if (scriptEvent != nullptr && scriptEvent->GetPayload() != nullptr)
      ReadCheckpoint(*static_cast<const Command*>(scriptEvent->GetPayload()));
  }
  return LeanStateMachine::HandleEventOrMessage(event);
}

bool ICSPoint::DoesGroupMatch(const FlexPropList& groups) const {
  return GetProperty().GetList(kGroupFilterField).AllowsAnyOf(groups);
}

// Only the first player found is tried. If the soldier's agent gives no aim location for him, the
// search ends and the point's own position is returned.
CVector3 ICSPoint::GetTrackingTargetPosition() const {
  m_headTracking = 1;
  if (m_soldier != nullptr) {
    for (int i = 0; i < CScene::g_scene.GetNumAvatars(); ++i) {
      SceneNode* avatar = CScene::g_scene.GetAvatar(i);
      const IAvatarContext* player = SceneNodeCast<IAvatarContext>(avatar);
      if (player == nullptr || !player->IsPlayer()) continue;
      // Where the soldier's agent sees the player.
      const CSoldierObject* soldier = SceneNodeCast<CSoldierObject>(&m_soldier->GetBodyNode());
      CVector3 seen;
      if (soldier != nullptr && soldier->GetSoldierAgent().GetVisualAimLocationOf(*avatar, seen)) return seen;
      break;
    }
  }
  CMatrix matrix(true);
  if (GetTrigger() != nullptr) GetTrigger()->GetMatrix(matrix);
  return matrix.GetPos();
}

void ICSPoint::Activate() {
  // An existing rig is kept, so activating twice does not make a second one. The registered flag
  // comes last, once owner, receiver and placement are set.
  if (m_rig == nullptr) {
    RigManager* manager = RigManager::GetSingleton();
    m_rig = manager != nullptr ? manager->CreateRig(m_rigDefinition) : nullptr;
    if (m_rig != nullptr) {
      m_rig->SetOwner(this);
      m_rig->SetEventReceiver(this);
      CMatrix matrix(true);
      if (GetTrigger() != nullptr) GetTrigger()->GetMatrix(matrix);
      m_rig->SetLocalToWorld(matrix);
      m_rig->SetFlags(RigFlags::kRegistered);
    }
  }
  if (m_waitForPlay) m_waitingForPlay = true;
}

void ICSPoint::Deactivate() {
  if (m_rig != nullptr) {
    // The member and the rig's owner are cleared before the rig is destroyed, so its destruction
    // does not come back through OwnedRigDestroyed to a pointer still in use.
    IRigInstance* rig = m_rig;
    m_rig = nullptr;
    rig->SetOwner(nullptr);
    if (RigManager* manager = RigManager::GetSingleton()) manager->DestroyRig(rig);
  }
  ReleaseSoldier();
}

void ICSPoint::ResetTimer(float delay) {
  // Returning here leaves a timer that is already armed running; a caller that wants it stopped
  // must cancel it first.
  if (m_oneShot || delay <= 0.0f) return;
  m_timer.Reset(delay, ScriptMessage::kActivate, this);
}

void ICSPoint::OwnedRigDestroyed(IRigInstance* rig) {
  if (rig == m_rig) m_rig = nullptr;
}

void ICSPoint::ReleaseSoldier() {
  if (m_soldier != nullptr) {
    HeadLip& head = m_soldier->GetLipSyncFilterDef();
    // Another source may have taken over the head since, and its look-at must stay untouched.
    if (head.m_lookAtSource == this) {
      head.m_lookAtSource = nullptr;
      head.m_lookAtKind = HeadLip::LOOK_AT_NONE;
      head.m_lookAtActive = 0;
    }
  }
  m_soldier = nullptr;
}

// A zero sound alias or a missing soldier skips the sound and the head tracking, but the messages
// are still sent.
void ICSPoint::RunReaction(const Reaction& reaction) {
  const FlexProp& property = GetProperty();
  const uint32_t sound = static_cast<uint32_t>(property.GetInt(reaction.sound));
  if (sound != 0 && m_soldier != nullptr) {
    if (m_lipSync) {
      m_soldier->SetJawValue(0.0f);
      HeadLip& head = m_soldier->GetLipSyncFilterDef();
      head.m_lookAtSource = this;
      head.m_lookAtKind = HeadLip::LOOK_AT_ICS_POINT;
      head.m_lookAtActive = 1;
    }
    SoundAliasEvent(sound, PositionSoundEmitter{m_soldier->GetBodyNode().GetPosition()}).SendEvent();
  }
  BSSendMessagesToGroups(property.GetList(reaction.messages), property.GetList(reaction.groups), m_object);
}

int ICSPoint::GetStateIndex() const {
  for (int i = 0; i < 3; ++i) {
    if (GetState() == kICSPointStates[i]) return i;
  }
  return -1;
}

// ---------------------------------------------------------------- actions

void ICSPoint::Action_OnInit(IContext& context, const IEvent&, const Transition&) {
  ICSPoint& point = Of(context);
  const FlexProp& property = point.GetProperty();
  point.m_rigDefinition = propertydata::GetBaseNameCRC(property.GetString(kRigDefinitionField));
  point.m_oneShot = property.GetInt(kOneShotField) != 0;
  point.m_loop = property.GetInt(kLoopField) != 0;
  point.m_waitForPlay = property.GetInt(kWaitForPlayField) != 0;
  point.m_lipSync = property.GetInt(kLipSyncField) != 0;
  point.m_reactivationDelay = property.GetFloat(kReactivationDelayField) * kTicksPerSecond;
  point.m_headTracking = 1;
  // Sent as a message rather than by calling Activate, so that the state changes along with the
  // rig. It comes last because activation uses the fields read above.
  if (property.GetInt(kActivateAtStartField) != 0) point.FireAtSelf(ScriptMessage::kActivate, nullptr);
}

void ICSPoint::Action_OnActivate(IContext& context, const IEvent&, const Transition&) { Of(context).Activate(); }

void ICSPoint::Action_OnDeactivate(IContext& context, const IEvent&, const Transition&) {
  ICSPoint& point = Of(context);
  point.Deactivate();
  point.ResetTimer(point.m_reactivationDelay);
}

void ICSPoint::Action_OnNpcEnterICS(IContext& context, const IEvent& event, const Transition&) {
  ICSPoint& point = Of(context);
  SceneNode* node = static_cast<const RigEnterEvent&>(event).GetObject();
  // Set before the reaction, which plays its sound at this soldier. A node that is no agent body
  // gives null, and only the messages go out.
  point.m_soldier = node != nullptr ? SceneNodeCast<IAgentBody>(node) : nullptr;
  point.RunReaction(kEnterReaction);
}

void ICSPoint::Action_OnNpcExitICS(IContext& context, const IEvent& event, const Transition&) {
  ICSPoint& point = Of(context);
  // An exit without an object means the soldier can't be touched any more, so he is dropped before
  // the reaction could use him.
  if (static_cast<const RigExitEvent&>(event).GetObject() == nullptr) point.m_soldier = nullptr;
  point.RunReaction(kExitReaction);
  // With a positive delay, deactivation arms the timer, which later activates the point again.
  // With no delay and no one-shot, the point stays Active with the same rig.
  if (point.m_oneShot) {
    point.FireAtSelf(ScriptMessage::kDisable, nullptr);
  } else if (point.m_reactivationDelay > 0.0f) {
    point.FireAtSelf(ScriptMessage::kDeactivate, nullptr);
  }
  if (point.m_waitForPlay) point.m_waitingForPlay = true;
  // Released only after the reaction, which needs him for the sound. Harmless if a deactivation
  // has already let him go.
  point.ReleaseSoldier();
}

void ICSPoint::Action_OnQueryIcs(IContext& context, const IEvent& event, const Transition&) {
  // The event doubles as the reply: the asker reads the point from its answer field.
  const_cast<QueryICSEvent&>(static_cast<const QueryICSEvent&>(event)).answer = &Of(context);
}

void ICSPoint::Action_OnPlay(IContext& context, const IEvent&, const Transition&) { Of(context).m_waitingForPlay = false; }

// N ties a message to its reaction: kRigEventMessages[2] runs Action_OnEvent<2>, which uses
// kRigEventReactions[2].
template <int N>
void ICSPoint::Action_OnEvent(IContext& context, const IEvent&, const Transition&) {
  Of(context).RunReaction(kRigEventReactions[N]);
}

// ---------------------------------------------------------------- checkpoints

void ICSPoint::SaveState() {
  Command command{kRestoreHandlerId, GetTriggerIndex(GetTrigger())};
  command.SerializeValue(g_GameSettings);
  int state = GetStateIndex();
  // An unarmed timer is saved as 0, which ResetTimer ignores on restore. ReadCheckpoint must read
  // state and time in this same order and width.
  float timeLeft = m_timer.IsArmed() ? m_timer.GetTimeLeft() : 0.0f;
  g_GameSettings.SerializeValue(state, 32);
  g_GameSettings.SerializeValue(timeLeft);
}

void ICSPoint::RestoreState(const Command& command) {
  // The payload points to this local copy, so the event must be handled before this method
  // returns.
  Command copy = command;
  FireAtSelf(ScriptEvent::kRestore, &copy);
}

// The rig definition and the one-shot setting are not in the record, so Action_OnInit must have
// run before.
void ICSPoint::ReadCheckpoint(const Command&) {
  int state = 0;
  float timeLeft = 0.0f;
  g_GameSettings.SerializeValue(state, 32);
  g_GameSettings.SerializeValue(timeLeft);
  // A state out of range, such as the -1 saved for no known state, becomes Inactive.
  if (state < 0 || state > 2) state = 0;
  SetState(kICSPointStates[state]);
  // The old timer belongs to the time before the restore, and ResetTimer would not stop it when
  // the saved time is 0.
  m_timer.Cancel();
  if (state == 2) {
    Deactivate();
  } else if (state == 0) {
    Deactivate();
    ResetTimer(timeLeft);
  } else {
    Activate();
    ResetTimer(timeLeft);
  }
}

ICheckpointable* ICSPoint::FindByTriggerIndex(int32_t index) { return OfTrigger<ICSPoint>(index, kClassId); }

}  // namespace AI::RuntimeRig
