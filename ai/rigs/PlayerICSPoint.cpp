/*
 * Runs a placed scene point as a table-driven state machine. Level start fills m_properties from
 * the placed object; enabling makes the rig, or reuses the one held, at the player's avatar and
 * hands rig and properties to the player's controller; the complete message takes the player off
 * the rig and then destroys it. Both ways of losing the rig, by the point or from outside, clear
 * m_rig and report through s_rigGone. A checkpoint carries a state index, which restoring maps
 * back through kPlayerICSPointStates.
 */
#include "ai/rigs/PlayerICSPoint.h"

#include <cmath>

#include "ai/rigs/IRigRider.h"
#include "ai/rigs/RigControllerPlayer.h"
#include "ai/rigs/RigManager.h"
#include "core/MathFun.h"
#include "core/Print.h"
#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "game/EventReceivers.h"
#include "scene/IAvatarContext.h"
#include "scene/SceneNode.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/BSUtil.h"
#include "scriptobjects/FlexPropDatabase.h"
#include "scriptobjects/ScriptMessages.h"

namespace CinematicTools {

using Transition = LeanStateMachine::Transition;
using State = LeanStateMachine::State;
using AI::RuntimeRig::IRigInstance;
using AI::RuntimeRig::RigManager;

// Kept on the parent so that neither child state has to list the disable message. The empty entry
// ends the table.
const Transition PlayerICSPoint::s_listeningTransitions[] = {
    {ScriptMessage::kDisablePermanently, nullptr, &s_state_Deaf, nullptr},
    {},
};

// An enable message has no entry here or in the parent, so it does nothing before level start has
// filled the properties.
const Transition PlayerICSPoint::s_uninitializedTransitions[] = {
    {ScriptMessage::kLevelStart, nullptr, &s_state_Active, &Action_OnPostLevelStartSetup},
    {ScriptEvent::kRestore, nullptr, &s_state_Uninitialized, &Action_OnRestoreState},
    {},
};

// These entries all name Active as their target: how far a scene has got is held by m_rig and the
// player's controller, not by the state.
const Transition PlayerICSPoint::s_activeTransitions[] = {
    {ScriptMessage::kEnable, nullptr, &s_state_Active, &Action_OnActivate},
    {ScriptMessage::kPlay, nullptr, &s_state_Active, &Action_OnPlay},
    {QueryPICSEvent::kUID, nullptr, &s_state_Active, &Action_OnQueryPICS},
    {ScriptMessage::kComplete, nullptr, &s_state_Active, &Action_OnReset},
    {ScriptMessage::kReset, nullptr, &s_state_Active, &Action_OnResetPositionAndOrientation},
    {ScriptMessage::kActivate, nullptr, &s_state_Active, &Action_OnGliderSequenceComplete},
    {ScriptEvent::kRestore, nullptr, &s_state_Active, &Action_OnRestoreState},
    {},
};

const State PlayerICSPoint::s_state_Listening{"Listening", nullptr, &s_state_Uninitialized, s_listeningTransitions};
const State PlayerICSPoint::s_state_Uninitialized{"Uninitialized", &s_state_Listening, nullptr,
                                                  s_uninitializedTransitions};
const State PlayerICSPoint::s_state_Active{"Active", &s_state_Listening, nullptr, s_activeTransitions};
// With no parent and no table, no event has a transition out of this state.
const State PlayerICSPoint::s_state_Deaf{"Deaf", nullptr, nullptr, nullptr, &Action_OnDisablePermanently};

namespace {

// The order is part of the checkpoint data: SaveState writes an index into this table, so
// reordering it would change what existing saves mean. GetStateIndex's documented numbers follow
// it too.
const State* const kPlayerICSPointStates[] = {&PlayerICSPoint::s_state_Listening, &PlayerICSPoint::s_state_Uninitialized,
                                &PlayerICSPoint::s_state_Active, &PlayerICSPoint::s_state_Deaf};
// Must equal the number of entries above, as it bounds both the search in GetStateIndex and the
// check on a restored index.
constexpr int kStateCount = 4;

// The angle brought into -pi .. pi.
float WithinRange(float angle) {
  using kestrel::core::kPi, kestrel::core::kTwoPi;
  // fmod keeps the sign and leaves less than one full turn, so a single correction is enough: 3.5
  // pi becomes 1.5 pi and then -0.5 pi.
  angle = std::fmod(angle, kTwoPi);
  if (angle > kPi) angle -= kTwoPi;
  if (angle < -kPi) angle += kTwoPi;
  return angle;
}

// The scene's first player avatar; null when there is none.
IAvatarContext* FirstPlayer() { return PlayerContextOf(FirstPlayerAvatar()); }

// The rigs the first player rides; null without a player.
AI::RuntimeRig::IRigRider* FirstRider() {
  IAvatarContext* player = FirstPlayer();
  return player != nullptr ? player->AsRigRider() : nullptr;
}

}  // namespace

void PlayerICSPoint::InitClass() {
  static BSObjectClassInfo s_info(kClassId, &Creator, 0);
  // Ties the id that SaveState writes to the lookup by trigger index, so that a saved command
  // finds its point again.
  CheckpointMgr::RegisterRestoreHandler(kRestoreHandlerId, &FindByTriggerIndex);
}

void PlayerICSPoint::Creator(BSObject* object, bool create) {
  CreateOrDelete<PlayerICSPoint>(object, create, s_state_Uninitialized, kClassId);
}

PlayerICSPoint* PlayerICSPoint::Of(BSObject* object) { return LSMContextBase::Of<PlayerICSPoint>(object, kClassId); }

PlayerICSPoint::PlayerICSPoint(BSObject* object) : LSMContextBase(object) {}

// The rig holds this point as its owner and event receiver, so it is let go while the point is
// still whole.
PlayerICSPoint::~PlayerICSPoint() {
  DestroyRig();
  EventReceivers::Remove(*this);
}

void PlayerICSPoint::SendMessagesToGroups(uint32_t messageListField, uint32_t groupListField) {
  const FlexProp& property = GetProperty();
  BSSendMessagesToGroups(property.GetList(messageListField), property.GetList(groupListField), m_object);
}

// States are compared by address. A -1 saved from here fails the range check in
// Action_OnRestoreState, and the point then keeps the state it has.
int PlayerICSPoint::GetStateIndex() const {
  for (int i = 0; i < kStateCount; ++i) {
    if (GetState() == kPlayerICSPointStates[i]) return i;
  }
  return -1;
}

// The player's scene on the rig forgets it.
void PlayerICSPoint::RigGone(IRigInstance* rig) {
  if (s_rigGone != nullptr) s_rigGone(rig);
}

// The rig is already going, so it is only forgotten, not destroyed again. m_rig is cleared before
// the hook runs, so GetRig no longer returns the dying rig.
void PlayerICSPoint::OwnedRigDestroyed(IRigInstance* rig) {
  if (rig != m_rig) return;
  m_rig = nullptr;
  RigGone(rig);
}

// The order matters: the hook is told while the rig still exists, and the owner is cleared before
// the manager destroys it, so the destruction does not report back to this point. A second call
// finds m_rig null and returns.
void PlayerICSPoint::DestroyRig() {
  if (m_rig == nullptr) return;
  IRigInstance* rig = m_rig;
  m_rig = nullptr;
  RigGone(rig);
  rig->SetOwner(nullptr);
  if (RigManager* manager = RigManager::GetSingleton()) manager->DestroyRig(rig);
}

// ---------------------------------------------------------------- actions

void PlayerICSPoint::Action_OnPostLevelStartSetup(IContext& context, const IEvent&, const Transition&) {
  PlayerICSPoint& point = Of(context);
  const FlexProp& property = point.GetProperty();
  PICSFlexProperties& scene = point.m_properties;
  // Stored as a name id because that is what CreateRig is given when the point is enabled.
  scene.rigName = propertydata::GetBaseNameCRC(property.GetString(kRigNameField));
  scene.parachute = property.GetInt(kParachuteField) != 0;
  scene.noPath = property.GetInt(kNoPathField) != 0;
  scene.waitForPlay = property.GetInt(kWaitForPlayField) != 0;
  scene.direct = property.GetInt(kDirectField) != 0;
  scene.snap = property.GetInt(kSnapField) != 0;
  scene.movementMode = property.GetInt(kMovementModeField);
  scene.animationProtocol = property.GetInt(kAnimationProtocolField);
  float first = 0.0f, second = 0.0f, third = 0.0f;
  GetEulerDirectionFromTrigger(point.GetTrigger(), first, second, third);
  // The third angle is the yaw, wrapped so that 1.5 pi is stored as -0.5 pi; the first is the
  // pitch with its sign turned, so 0.2 becomes -0.2. The second is not used.
  scene.targetYaw = WithinRange(third);
  scene.targetPitch = -first;
  // A point without a trigger keeps the world origin as its destination.
  CVector3 destination(0.0f, 0.0f, 0.0f);
  if (point.GetTrigger() != nullptr) point.GetTrigger()->GetPosition(destination);
  scene.destination = destination;
}

void PlayerICSPoint::Action_OnRestoreState(IContext& context, const IEvent&, const Transition&) {
  PlayerICSPoint& point = Of(context);
  int state = 0;
  // Must match the 32 bits SaveState writes, or whatever is read after it would be out of step.
  g_GameSettings.SerializeValue(state, 32);
  if (state >= 0 && state < kStateCount) {
    point.SetState(kPlayerICSPointStates[state]);
  } else {
    PRINT_string(PRINT_CHANNEL_ALERT, "PlayerICSPoint %s: checkpoint state %d is not a state; the point keeps its own\n",
                 point.GetName(), state);
  }
}

void PlayerICSPoint::Action_OnActivate(IContext& context, const IEvent&, const Transition&) {
  PlayerICSPoint& point = Of(context);
  IAvatarContext* player = FirstPlayer();
  AI::RuntimeRig::IRigRider* rider = player != nullptr ? player->AsRigRider() : nullptr;
  if (rider == nullptr) return;
  // A repeated enable keeps the rig already made, places it at the player again and asks for a
  // controller again.
  if (point.m_rig == nullptr) {
    RigManager* manager = RigManager::GetSingleton();
    point.m_rig = manager != nullptr ? manager->CreateRig(point.m_properties.rigName) : nullptr;
    if (point.m_rig != nullptr) point.m_rig->SetOwner(&point);
  }
  if (point.m_rig != nullptr) {
    point.m_rig->SetEventReceiver(&point);
    // The rig is placed before it gets kRegistered, the same order in which
    // RigCollectionPrivate::SetLocalToWorld registers a moved rig again.
    point.m_rig->SetLocalToWorld(player->GetAvatarNode()->GetTMLocalToWorld());
    point.m_rig->SetFlags(AI::RuntimeRig::RigFlags::kRegistered);
  }
  // Reached even when no rig could be made, so the rig passed here may be null.
  rider->CreatePICSController(point.m_rig, ScriptMessage::kBeginMoveToRig, point.m_properties, &point);
}

// The play message reaches the controller as kActivate. The same message sent to the point itself
// means something else: there it runs Action_OnGliderSequenceComplete.
void PlayerICSPoint::Action_OnPlay(IContext&, const IEvent&, const Transition&) {
  AI::RuntimeRig::IRigRider* rider = FirstRider();
  if (rider == nullptr) return;
  SimpleEvent activate(ScriptMessage::kActivate);
  rider->SendToPICSController(activate);
}

void PlayerICSPoint::Action_OnQueryPICS(IContext& context, const IEvent& event, const Transition&) {
  // Actions get the event as const, yet the answer travels back inside it, so the sender must pass
  // a non-const QueryPICSEvent. The cast down holds because the table runs this action for that
  // event's id alone. The answer points into the point and is valid only while the point lives.
  const_cast<QueryPICSEvent&>(static_cast<const QueryPICSEvent&>(event)).answer = &Of(context).m_properties;
}

void PlayerICSPoint::Action_OnReset(IContext& context, const IEvent&, const Transition&) {
  PlayerICSPoint& point = Of(context);
  IAvatarContext* player = FirstPlayer();
  AI::RuntimeRig::IRigRider* rider = player != nullptr ? player->AsRigRider() : nullptr;
  if (rider != nullptr && point.m_rig != nullptr) {
    AI::RuntimeRig::RigControllerPlayer& controller = rider->GetRigController();
    // The player may be on another rig by now, whose lock and attachment must then stay untouched.
    if (controller.GetRig() == point.m_rig) {
      // Must come before SetRig(nullptr): the argument is the controller's current rig, and
      // unlocking null does nothing, so the lock would remain.
      controller.UnLockRig(controller.GetRig());
      controller.SetRig(nullptr);
      rider->SetAttachedToRig(false);
      controller.RestoreSpecialPlayerRig(*player->GetAvatarNode());
    }
  }
  // Done without a player too, so completing the scene gives up the point's rig in either case.
  point.DestroyRig();
}

void PlayerICSPoint::Action_OnResetPositionAndOrientation(IContext&, const IEvent&, const Transition&) {}

// Passes the news on to the player's avatar node as a script event; the point's rig and properties
// are not changed.
void PlayerICSPoint::Action_OnGliderSequenceComplete(IContext&, const IEvent&, const Transition&) {
  if (IAvatarContext* player = FirstPlayer()) {
    SceneNode* node = player->GetAvatarNode();
    node->TriggerScriptEvent(static_cast<int>(ScriptMessage::kGliderSequenceComplete), node);
  }
}

// Run by the Deaf state, not by the transition, whose own action is null. A rig still held is left
// alone here and goes with the destructor.
void PlayerICSPoint::Action_OnDisablePermanently(IContext& context, const IEvent&, const Transition&) {
  EventReceivers::Remove(Of(context));
}

// ---------------------------------------------------------------- checkpoints

void PlayerICSPoint::SaveState() {
  // The command goes first, as its handler id and trigger index are needed to find the point
  // before its state can be read.
  Command command{kRestoreHandlerId, GetTriggerIndex(GetTrigger())};
  command.SerializeValue(g_GameSettings);
  int state = GetStateIndex();
  g_GameSettings.SerializeValue(state, 32);
}

void PlayerICSPoint::RestoreState(const Command& command) {
  // The event takes a pointer to a non-const command, so it gets a local copy, which is gone once
  // this function returns.
  Command copy = command;
  FireAtSelf(ScriptEvent::kRestore, &copy);
}

ICheckpointable* PlayerICSPoint::FindByTriggerIndex(int32_t index) {
  return OfTrigger<PlayerICSPoint>(index, kClassId);
}

}  // namespace CinematicTools
