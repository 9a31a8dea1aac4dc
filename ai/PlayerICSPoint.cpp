/*
 * Runs a scripted player scene from a placed trigger, as a small state machine. The level start
 * message copies the trigger's fields and placement into m_properties and moves the point from
 * Uninitialized to Active. There the enable message sets up a rig at the player and hands it, with
 * the properties, to a controller made on him; the play message activates that controller, and the
 * complete message takes the player off the rig and destroys it. The point holds at most one rig,
 * in m_rig. Checkpoints save the state as a position in kStates, next to the trigger's index.
 */
#include "ai/PlayerICSPoint.h"

#include <cmath>

#include "ai/RigControllerPlayer.h"
#include "ai/RigManager.h"
#include "core/MathFun.h"
#include "core/Print.h"
#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "game/EventReceivers.h"
#include "player/Player.h"
#include "player/PlayerICSController.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/BSUtil.h"

namespace CinematicTools {

using Transition = LeanStateMachine::Transition;
using State = LeanStateMachine::State;
using AI::RuntimeRig::IRigInstance;
using AI::RuntimeRig::RigManager;

// Listening is the state that both Uninitialized and Active name as their parent, so the permanent
// switch-off is written once here instead of in each of their tables. The empty entry closes the
// table, as a state stores no length for it.
const Transition PlayerICSPoint::s_listeningTransitions[] = {
    {kDisablePermanentlyMessage, nullptr, &s_state_Deaf, nullptr},
    {},
};

const Transition PlayerICSPoint::s_uninitializedTransitions[] = {
    {kLevelStartMessage, nullptr, &s_state_Active, &Action_OnPostLevelStartSetup},
    {kRestoreEvent, nullptr, &s_state_Uninitialized, &Action_OnRestoreState},
    {},
};

// Apart from the switch-off inherited from Listening, these entries keep the point in Active, so a
// scene can be enabled, completed and enabled again. It is kCompleteMessage, not kResetMessage,
// that gives up the rig.
const Transition PlayerICSPoint::s_activeTransitions[] = {
    {kEnableMessage, nullptr, &s_state_Active, &Action_OnActivate},
    {kPlayMessage, nullptr, &s_state_Active, &Action_OnPlay},
    {QueryPICSEvent::kUID, nullptr, &s_state_Active, &Action_OnQueryPICS},
    {kCompleteMessage, nullptr, &s_state_Active, &Action_OnReset},
    {kResetMessage, nullptr, &s_state_Active, &Action_OnResetPositionAndOrientation},
    {kActivateMessage, nullptr, &s_state_Active, &Action_OnGliderSequenceComplete},
    {kRestoreEvent, nullptr, &s_state_Active, &Action_OnRestoreState},
    {},
};

const State PlayerICSPoint::s_state_Listening{"Listening", nullptr, &s_state_Uninitialized, s_listeningTransitions};
const State PlayerICSPoint::s_state_Uninitialized{"Uninitialized", &s_state_Listening, nullptr,
                                                  s_uninitializedTransitions};
const State PlayerICSPoint::s_state_Active{"Active", &s_state_Listening, nullptr, s_activeTransitions};
// Deaf has no transition table, so no event leads out of it. Its action hangs on the state itself
// and not on the transition that leads here.
const State PlayerICSPoint::s_state_Deaf{"Deaf", nullptr, nullptr, nullptr, &Action_OnDisablePermanently};

namespace {

// A state's position here is the number written to checkpoints, so reordering the entries changes
// what a saved number means. kStateCount must match the array, because both the search and the
// restore check rely on it.
const State* const kStates[] = {&PlayerICSPoint::s_state_Listening, &PlayerICSPoint::s_state_Uninitialized,
                                &PlayerICSPoint::s_state_Active, &PlayerICSPoint::s_state_Deaf};
constexpr int kStateCount = 4;

// The angle brought into -pi .. pi.
float WithinRange(float angle) {
  using kestrel::core::kPi, kestrel::core::kTwoPi;
  // fmod keeps the sign and leaves a value strictly between -2 pi and 2 pi, so a single correction
  // is enough: 4.0 becomes 4.0 - 6.283 = -2.283, and -4.0 becomes 2.283.
  angle = std::fmod(angle, kTwoPi);
  if (angle > kPi) angle -= kTwoPi;
  if (angle < -kPi) angle += kTwoPi;
  return angle;
}

// The scene's first player avatar; null when there is none.
Player* FirstPlayer() { return PlayerICSController::GetScenePlayer(); }

}  // namespace

// The class info is a local static, so it is built on the first call and lives until the program
// exits. The restore handler is registered under the same id that SaveState writes.
void PlayerICSPoint::InitClass() {
  static BSObjectClassInfo s_info(kClassId, &Creator, 0);
  CheckpointMgr::RegisterRestoreHandler(kRestoreHandlerId, &FindByTriggerIndex);
}

void PlayerICSPoint::Creator(BSObject* object, bool create) {
  CreateOrDelete<PlayerICSPoint>(object, create, s_state_Uninitialized, kClassId);
}

PlayerICSPoint* PlayerICSPoint::Of(BSObject* object) { return LSMContextBase::Of<PlayerICSPoint>(object, kClassId); }

PlayerICSPoint::PlayerICSPoint(BSObject* object) : LSMContextBase(object) {}

PlayerICSPoint::~PlayerICSPoint() {
  DestroyRig();
  EventReceivers::Remove(*this);
}

void PlayerICSPoint::SendMessagesToGroups(uint32_t messageListField, uint32_t groupListField) {
  const FlexProp& property = GetProperty();
  BSSendMessagesToGroups(property.GetList(messageListField), property.GetList(groupListField), m_object);
}

// States are compared by address. The result is -1 for a state outside kStates, a number the
// restore refuses.
int PlayerICSPoint::GetStateIndex() const {
  for (int i = 0; i < kStateCount; ++i) {
    if (GetState() == kStates[i]) return i;
  }
  return -1;
}

// The player's scene on the rig forgets it.
void PlayerICSPoint::RigGone(IRigInstance* rig) {
  // Comparing the rigs leaves alone a scene that is running on some other rig.
  PlayerICSController* controller = PlayerICSController::m_pPICSController;
  if (controller != nullptr && controller->GetRig() == rig) controller->ForgetRig();
}

// Only forgets the rig, where DestroyRig also asks the manager to destroy it. A rig other than the
// held one is ignored, which covers a call arriving after DestroyRig has cleared m_rig.
void PlayerICSPoint::OwnedRigDestroyed(IRigInstance* rig) {
  if (rig != m_rig) return;
  m_rig = nullptr;
  RigGone(rig);
}

void PlayerICSPoint::DestroyRig() {
  if (m_rig == nullptr) return;
  IRigInstance* rig = m_rig;
  // Cleared before any outside call, so that a callback during the destruction finds no rig held
  // here. The scene controller and the owner link are cut next, while the rig still exists.
  m_rig = nullptr;
  RigGone(rig);
  rig->SetOwner(nullptr);
  if (RigManager* manager = RigManager::GetSingleton()) manager->DestroyRig(rig);
}

// ---------------------------------------------------------------- actions

void PlayerICSPoint::Action_OnPostLevelStartSetup(IContext& context, const IEvent&, const Transition&) {
  // The fields are read once, here; the later actions use the copy in m_properties. The yaw is the
  // third Euler angle brought into -pi .. pi, the pitch is the first one negated, and the second
  // is not used.
  PlayerICSPoint& point = Of(context);
  const FlexProp& property = point.GetProperty();
  PICSFlexProperties& scene = point.m_properties;
  scene.rigName = BSBaseNameCrc(property.GetString(kRigNameField));
  scene.parachute = property.GetInt(kParachuteField) != 0;
  scene.noPath = property.GetInt(kNoPathField) != 0;
  scene.waitForPlay = property.GetInt(kWaitForPlayField) != 0;
  scene.direct = property.GetInt(kDirectField) != 0;
  scene.snap = property.GetInt(kSnapField) != 0;
  scene.movementMode = property.GetInt(kMovementModeField);
  scene.animationProtocol = property.GetInt(kAnimationProtocolField);
  CMatrix matrix(true);
  if (point.GetTrigger() != nullptr) point.GetTrigger()->GetMatrix(matrix);
  float first = 0.0f, second = 0.0f, third = 0.0f;
  matrix.ToEulerXYZ(first, second, third);
  scene.targetYaw = WithinRange(third);
  scene.targetPitch = -first;
  scene.destination = matrix.GetPos();
}

// Reads the state number with the same width of 32 that SaveState wrote it with; the two must stay
// alike. A number outside 0 to 3 is reported and leaves the state untouched.
void PlayerICSPoint::Action_OnRestoreState(IContext& context, const IEvent&, const Transition&) {
  PlayerICSPoint& point = Of(context);
  int state = 0;
  g_GameSettings.SerializeValue(state, 32);
  if (state >= 0 && state < kStateCount) {
    point.SetState(kStates[state]);
  } else {
    PRINT_string(PRINT_CHANNEL_ALERT, "PlayerICSPoint %s: checkpoint state %d is not a state; the point keeps its own\n",
                 point.GetName(), state);
  }
}

// Does nothing without a player, so no rig is made that nobody would use. A rig left from an
// earlier enable is used again and only moved to where the player is now.
void PlayerICSPoint::Action_OnActivate(IContext& context, const IEvent&, const Transition&) {
  PlayerICSPoint& point = Of(context);
  Player* player = FirstPlayer();
  if (player == nullptr) return;
  if (point.m_rig == nullptr) {
    RigManager* manager = RigManager::GetSingleton();
    point.m_rig = manager != nullptr ? manager->CreateRig(point.m_properties.rigName) : nullptr;
    if (point.m_rig != nullptr) point.m_rig->SetOwner(&point);
  }
  if (point.m_rig != nullptr) {
    point.m_rig->SetEventReceiver(&point);
    point.m_rig->SetLocalToWorld(player->GetTMLocalToWorld());
    point.m_rig->SetFlags(AI::RuntimeRig::RigFlags::kRegistered);
  }
  // The controller is created even when no rig could be made; it then receives null. The rig is
  // placed and flagged beforehand, so the controller gets it ready for use.
  player->CreatePICSController(point.m_rig, kControllerStartMessage, point.m_properties, &point);
}

// Has an effect only once the player has a controller, such as the one Action_OnActivate creates;
// an earlier play message is dropped and not remembered.
void PlayerICSPoint::Action_OnPlay(IContext&, const IEvent&, const Transition&) {
  Player* player = FirstPlayer();
  if (player == nullptr || player->GetPICSController() == nullptr) return;
  SimpleEvent activate(kActivateMessage);
  player->GetPICSController()->HandleEventOrMessage(activate);
}

// The reply travels back inside the event, hence the cast that removes const. The downcast is
// sound because the table ties this action to QueryPICSEvent::kUID. The answer points at the
// point's own properties, so it must not outlive the point.
void PlayerICSPoint::Action_OnQueryPICS(IContext& context, const IEvent& event, const Transition&) {
  const_cast<QueryPICSEvent&>(static_cast<const QueryPICSEvent&>(event)).answer = &Of(context).m_properties;
}

void PlayerICSPoint::Action_OnReset(IContext& context, const IEvent&, const Transition&) {
  PlayerICSPoint& point = Of(context);
  Player* player = FirstPlayer();
  if (player != nullptr && point.m_rig != nullptr) {
    AI::RuntimeRig::RigControllerPlayer& controller = player->GetRigController();
    // The player is detached only if he is on this point's rig; one who has since moved to another
    // rig keeps it. The unlocking comes first because SetRig(nullptr) makes the controller lose
    // the rig.
    if (controller.GetRig() == point.m_rig) {
      controller.UnLockRig(controller.GetRig());
      controller.SetRig(nullptr);
      player->SetAttachedToRig(false);
      controller.RestoreSpecialPlayerRig(*player);
    }
  }
  // Comes after the player has let go, or his rig controller would keep a pointer to a destroyed
  // rig. It runs without a player too.
  point.DestroyRig();
}

void PlayerICSPoint::Action_OnResetPositionAndOrientation(IContext&, const IEvent&, const Transition&) {}

void PlayerICSPoint::Action_OnGliderSequenceComplete(IContext&, const IEvent&, const Transition&) {
  if (Player* player = FirstPlayer()) player->TriggerScriptEvent(static_cast<int>(kGliderSequenceCompleteEvent), player);
}

// Only stops the point from receiving events. A rig still held stays until the destructor or the
// rig's own end.
void PlayerICSPoint::Action_OnDisablePermanently(IContext& context, const IEvent&, const Transition&) {
  EventReceivers::Remove(Of(context));
}

// ---------------------------------------------------------------- checkpoints

void PlayerICSPoint::SaveState() {
  // The command goes first, carrying the handler id and trigger index by which the restore finds
  // the point, and the state number follows. Action_OnRestoreState reads that number, so the order
  // matters.
  Command command{kRestoreHandlerId, GetTriggerIndex(GetTrigger())};
  command.SerializeValue(g_GameSettings);
  int state = GetStateIndex();
  g_GameSettings.SerializeValue(state, 32);
}

// Events carry a changeable pointer, so the constant command is copied. The copy lives on the
// stack and is valid only while the event is being handled.
void PlayerICSPoint::RestoreState(const Command& command) {
  Command copy = command;
  FireAtSelf(kRestoreEvent, &copy);
}

ICheckpointable* PlayerICSPoint::FindByTriggerIndex(int32_t index) {
  return OfTrigger<PlayerICSPoint>(index, kClassId);
}

}  // namespace CinematicTools
