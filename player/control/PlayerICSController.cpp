/*
 * Takes the player through an in-context scene: it waits until he is ready, walks or places him at
 * the rig, plays the scene through the arms object and then gives him back his view and weapon.
 * Messages move the state machine, often several states within one call, while the work of each
 * frame is done by whichever step m_postUpdate points to. StartFor is the way in and StepFor the
 * frame tick; the live controller is known both to m_pPICSController and to the player. Because a
 * message can end the scene that is handling it, Destroy defers the deletion until the shared
 * dispatch depth is back to zero.
 */
#include "player/control/PlayerICSController.h"

#include <cmath>
#include <cstring>

#include "ai/rigs/MMGPoint.h"
#include "ai/rigs/RigControllerPlayer.h"
#include "ai/nav/SolutionNode.h"
#include "audio/GameSoundEvents.h"
#include "core/GameTicks.h"
#include "core/MathFun.h"
#include "core/Print.h"
#include "game/CGameSettings.h"
#include "objects/CWeapon.h"
#include "objects/EncounterManager.h"
#include "player/control/LookAtController.h"
#include "player/Player/Player.h"
#include "player/control/PlayerICSArms.h"
#include "player/interfaces/PlayerEvents.h"
#include "player/interfaces/PlayerSteps.h"
#include "player/tuning/PlayerTuning.h"
#include "render/CCamera.h"
#include "scene/CScene.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/BSUtil.h"

namespace CinematicTools {

using Transition = LeanStateMachine::Transition;
using State = LeanStateMachine::State;
using AI::RuntimeRig::IRigInstance;
using kestrel::core::kTwoPi;

// Set by Create once the object exists and cleared by Destroy before the object is deleted, so a
// controller awaiting deletion can no longer be found here.
PlayerICSController* PlayerICSController::m_pPICSController = nullptr;

// Create hands this to PlayerICSPoint::s_rigGone. The destructor sends a message to m_rig, so a
// rig that goes first has to be forgotten; any other rig leaves the scene alone.
void PlayerICSController::ForgetRigOfLiveController(AI::RuntimeRig::IRigInstance* rig) {
  if (m_pPICSController != nullptr && m_pPICSController->GetRig() == rig) m_pPICSController->ForgetRig();
}

// Both this state and WaitingForPlayerState accept kMovingToRig, since BeginMoveToRig ends with
// that message and can be reached from either one.
const Transition PlayerICSController::s_listeningTransitions[] = {
    {ScriptMessage::kBeginMoveToRig, nullptr, &s_state_Listening, &Action_OnBeginMoveToRig},
    {ScriptMessage::kWaitForPlayerState, nullptr, &s_state_WaitingForPlayerState, &Action_OnWaitForPlayerState},
    {ScriptMessage::kMovingToRig, nullptr, &s_state_MovingToRig, nullptr},
    {ScriptMessage::kShutDown, nullptr, &s_state_ShutDown, nullptr},
    {},
};
const Transition PlayerICSController::s_waitingTransitions[] = {
    {ScriptMessage::kMovingToRig, nullptr, &s_state_MovingToRig, nullptr},
    {ScriptMessage::kShutDown, nullptr, &s_state_ShutDown, nullptr},
    {},
};
const Transition PlayerICSController::s_movingTransitions[] = {
    {ScriptMessage::kMoveToRigDone, nullptr, &s_state_MoveToRigDone, &Action_OnMoveToRigDone},
    {ScriptMessage::kShutDown, nullptr, &s_state_ShutDown, nullptr},
    {},
};
const Transition PlayerICSController::s_moveDoneTransitions[] = {
    {ScriptMessage::kWaitForPlay, nullptr, &s_state_WaitForPlay, &Action_OnWaitForPlay},
    {ScriptMessage::kShutDown, nullptr, &s_state_ShutDown, nullptr},
    {},
};
// kActivate comes from Action_OnWaitForPlay itself or, when the properties ask to wait, from
// outside. kShutDown has a row here and in PlayingPICS, as a scene without an animation can send
// it while Action_OnPlayPICS is still running.
const Transition PlayerICSController::s_waitForPlayTransitions[] = {
    {ScriptMessage::kActivate, nullptr, &s_state_PlayingPICS, &Action_OnPlayPICS},
    {ScriptMessage::kShutDown, nullptr, &s_state_ShutDown, nullptr},
    {},
};
// The arms object sends kWaitForShutDown when its animation ends, then kShutDown through
// StartShutdown once its timer has run out.
const Transition PlayerICSController::s_playingTransitions[] = {
    {ScriptMessage::kWaitForShutDown, nullptr, &s_state_WaitForShutDown, nullptr},
    {ScriptMessage::kShutDown, nullptr, &s_state_ShutDown, nullptr},
    {},
};
const Transition PlayerICSController::s_waitForShutDownTransitions[] = {
    {ScriptMessage::kShutDown, nullptr, &s_state_ShutDown, nullptr},
    {},
};

const State PlayerICSController::s_state_Listening{"Listening", nullptr, nullptr, s_listeningTransitions};
const State PlayerICSController::s_state_WaitingForPlayerState{"WaitingForPlayerState", nullptr, nullptr,
                                                               s_waitingTransitions};
const State PlayerICSController::s_state_MovingToRig{"MovingToRig", nullptr, nullptr, s_movingTransitions};
const State PlayerICSController::s_state_MoveToRigDone{"MoveToRigDone", nullptr, nullptr, s_moveDoneTransitions};
const State PlayerICSController::s_state_WaitForPlay{"WaitForPlay", nullptr, nullptr, s_waitForPlayTransitions};
const State PlayerICSController::s_state_PlayingPICS{"PlayingPICS", nullptr, nullptr, s_playingTransitions};
const State PlayerICSController::s_state_WaitForShutDown{"WaitForShutDown", nullptr, nullptr,
                                                         s_waitForShutDownTransitions};
// The end state has no transitions, so a further kShutDown does not run the exit a second time.
const State PlayerICSController::s_state_ShutDown{"ShutDown", nullptr, nullptr, nullptr, &Action_OnShutDown};

namespace {

// The dispatch depth of the controller and its arms object, and the script object of
// a controller that ended inside it.
int s_dispatchDepth = 0;
BSObject* s_pendingDestruction = nullptr;

float WrapAngle(float angle) {
  angle = std::fmod(angle, kTwoPi);
  if (angle < 0.0f) angle += kTwoPi;
  return angle;
}

// The signed shortest turn from `from` to `to`.
float TurnBetween(float from, float to) {
  // Going from 6.0 to 0.2 gives -5.8, which is below minus pi, so a full turn is added and the
  // result is about +0.48: a short turn across zero instead of a long one back.
  float difference = std::fmod(to - from, kTwoPi);
  if (difference > kestrel::core::kPi) difference -= kTwoPi;
  if (difference < -kestrel::core::kPi) difference += kTwoPi;
  return difference;
}

// Compares squared lengths to avoid the root, so the tolerance constant has to be a squared
// distance as well.
bool IsNear(const CVector3& a, const CVector3& b) {
  const CVector3 d = a - b;
  return d.Dot(d) < PlayerICSController::kToleranceSquared;
}

// The letterbox of the player's camera opened or closed; nothing without a camera.
void ShowLetterBox(Player& player, bool open) {
  CCamera* camera = player.GetCamera();
  if (camera == nullptr) return;
  const kestrel::player::Steps& steps = kestrel::player::g_steps;
  if (open && steps.openLetterBox != nullptr) steps.openLetterBox(*camera, PlayerICSController::kLetterBoxTime);
  if (!open && steps.closeLetterBox != nullptr) steps.closeLetterBox(*camera);
}

// The weapon model's script state counts as idle: "Idle" and "Hidden", and the one
// state "Ready" of the plain weapon script, which stands for both.
bool IsWeaponModelIdle(const PlayerWeaponObject* model) {
  // A missing model, script or state machine counts as idle; otherwise a player without a weapon
  // would never be ready for the scene.
  if (model == nullptr) return true;
  BSObject* script = model->GetScriptObject();
  IEventReceiver* machine = script != nullptr ? script->GetStateMachine(0) : nullptr;
  if (machine == nullptr) return true;
  const char* name = machine->GetStateName();
  for (const char* idle : {"Idle", "Hidden", "Ready"}) {
    if (std::strcmp(name, idle) == 0) return true;
  }
  return false;
}

// The player's node at `position` turned to his yaw.
void PlacePlayer(Player& player, const CVector3& position) {
  CMatrix matrix;
  matrix.BuildRotZ(player.GetYaw());
  matrix.SetPos(position);
  player.SceneNode::SetTMLocalToWorld(matrix);
}

}  // namespace

// Modes 0 to 2 have their own entry; any other value, such as -1 or 7, falls back to the fourth.
const PlayerICSController::Movement& PlayerICSController::MovementOf(int mode) {
  return mode >= 0 && mode < 3 ? kMovements[mode] : kMovements[3];
}

// Both classes must be registered before Create, whose constructor call makes the arms object by
// class name. The local statics make repeated calls harmless.
void PlayerICSController::InitClass() {
  static BSObjectClassInfo s_controller(kClassId, &LifeManager, 1);
  static BSObjectClassInfo s_arms(PlayerICSArms::kClassId, &PlayerICSArms::LifeManager, 1);
}

void PlayerICSController::LifeManager(BSObject* object, bool create) {
  CreateOrDelete<PlayerICSController>(object, create, s_state_Listening, kClassId);
}

PlayerICSController* PlayerICSController::Of(BSObject* object) {
  return LSMContextBase::Of<PlayerICSController>(object, kClassId);
}

// Skips empty slots and avatars that are not players. The answer can be null, and the callers here
// check for it.
Player* PlayerICSController::GetScenePlayer() {
  for (int i = 0; i < CScene::g_scene.GetNumAvatars(); ++i) {
    SceneNode* avatar = CScene::g_scene.GetAvatar(i);
    if (Player* player = avatar != nullptr ? SceneNodeCast<Player>(avatar) : nullptr) return player;
  }
  return nullptr;
}

PlayerICSController* PlayerICSController::Create(IRigInstance* rig, const PICSFlexProperties& properties,
                                                 PlayerICSPoint* point) {
  // The constructor runs inside this call, so it sees neither the rig nor the properties, which
  // are filled in below.
  PlayerICSController* controller = Of(CreateBSObject(kClassName, nullptr));
  if (controller == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "PlayerICSController: the scene's controller cannot be made\n");
    return nullptr;
  }
  m_pPICSController = controller;
  PlayerICSPoint::s_rigGone = &ForgetRigOfLiveController;
  controller->m_rig = rig;
  controller->m_properties = properties;
  controller->m_point = point;
  Player* player = GetScenePlayer();
  // Without a path, m_hasPath stays as it was and BeginMoveToRig chooses the step that places the
  // player in one go. A path that finds no nodes still counts, and ChooseGoal then walks in a
  // straight line.
  if (!properties.noPath && player != nullptr) {
    AI::Pathfinding::PathFindInfo request;
    request.startPosition = player->GetPosition();
    request.endPosition = properties.destination;
    controller->m_path.Pathfind(request);
    controller->m_hasPath = true;
  }
  return controller;
}

// Clearing the pointer first makes a second call do nothing. Outside a dispatch the object is
// deleted at once; inside one, the outermost DispatchScope deletes it on its way out.
void PlayerICSController::Destroy() {
  PlayerICSController* controller = m_pPICSController;
  if (controller == nullptr) return;
  m_pPICSController = nullptr;
  s_pendingDestruction = controller->GetBSObject();
  if (s_dispatchDepth == 0) DestroyPending();
}

// When called inside a dispatch, the old controller is deleted only after the new one is in place,
// which is why the destructor compares pointers before clearing them. The player gets the new
// controller before the start message, as handling that message may already end the scene.
void PlayerICSController::StartFor(Player& player, IRigInstance* rig, uint32_t startMessage,
                                   const PICSFlexProperties& properties, PlayerICSPoint* point) {
  PlayerICSController* current = player.GetPICSController();
  // The point starts its scene afresh: the rig passes to the new scene.
  if (current != nullptr && current->GetPoint() == point) current->ForgetRig();
  EndFor(player);
  PlayerICSController* controller = Create(rig, properties, point);
  player.SetPICSController(controller);
  if (controller == nullptr) return;
  player.PostRespawn();
  SimpleEvent start(startMessage);
  controller->HandleEventOrMessage(start);
}

// The result says that a controller was there, not that it acted on the event. The event may have
// deleted the controller, so the pointer is not used after the call.
bool PlayerICSController::SendTo(Player& player, IEvent& event) {
  PlayerICSController* controller = player.GetPICSController();
  if (controller == nullptr) return false;
  controller->HandleEventOrMessage(event);
  return true;
}

bool PlayerICSController::IsPlayingFor(const Player& player) {
  const PlayerICSController* controller = player.GetPICSController();
  return controller != nullptr && controller->IsScriptPlaying();
}

void PlayerICSController::StepFor(Player& player, float frames) {
  if (PlayerICSController* controller = player.GetPICSController()) controller->PostUpdate(frames);
}

// Destroy works on the live controller rather than on the player's pointer, so the two are
// expected to name the same object.
void PlayerICSController::EndFor(Player& player) {
  if (player.GetPICSController() != nullptr) Destroy();
  player.ForgetPICSController();
}

namespace {

// A single player's scene ends with a restart (also one that is no longer playing,
// which would otherwise outlive the script objects it names).
void CleanUpScene(Player& player) {
  if (g_GameSettings.IsMultiplayer() || player.GetArms() == nullptr) return;
  // Has to be read before EndFor takes the controller away. It is true during the walk to the rig
  // as well, as it only asks whether the animation has ended.
  const bool playing = PlayerICSController::IsPlayingFor(player);
  PlayerICSController::EndFor(player);
  if (playing) player.TriggerScriptEvent(static_cast<int>(PlayerEvents::kEventReset), &player);
  // The arms are fetched again because ending the scene can have put the player's own arms back in
  // place of the special ones.
  if (PlayerArms* arms = player.GetArms()) arms->TriggerScriptEvent(static_cast<int>(PlayerEvents::kEventReset), nullptr);
}

void ShutDownScene(Player& player) {
  if (g_GameSettings.IsMultiplayer() || player.GetArms() == nullptr) return;
  PlayerICSController::EndFor(player);
}

void ForEveryPlayer(void (*step)(Player&)) {
  for (int i = 0; i < CScene::g_scene.GetNumAvatars(); ++i) {
    SceneNode* avatar = CScene::g_scene.GetAvatar(i);
    if (Player* player = avatar != nullptr ? SceneNodeCast<Player>(avatar) : nullptr) step(*player);
  }
}

}  // namespace

void PlayerICSController::CleanUpForRestart() { ForEveryPlayer(&CleanUpScene); }
void PlayerICSController::ShutDownAll() { ForEveryPlayer(&ShutDownScene); }

// The slot is emptied before the deletion: the destructor sends messages, and a DispatchScope
// ending inside it would otherwise delete the same object again.
void PlayerICSController::DestroyPending() {
  BSObject* object = s_pendingDestruction;
  s_pendingDestruction = nullptr;
  if (object != nullptr) DestroyBSObject(object);
}

PlayerICSController::DispatchScope::DispatchScope() { ++s_dispatchDepth; }

PlayerICSController::DispatchScope::~DispatchScope() {
  if (--s_dispatchDepth == 0) DestroyPending();
}

// Runs before the rig is known, so the arms object is made even for a move-only rig, and the
// letterbox opens before the player starts moving.
PlayerICSController::PlayerICSController(BSObject* object) : LSMContextBase(object) {
  BSObject* arms = CreateBSObject(PlayerICSArms::kClassName, nullptr);
  m_arms = PlayerICSArms::Of(arms);
  if (m_arms != nullptr) m_arms->SetController(this);
  if (Player* player = GetScenePlayer()) {
    ShowLetterBox(*player, true);
  }
}

PlayerICSController::~PlayerICSController() {
  if (m_pPICSController == this) m_pPICSController = nullptr;
  m_path.ClearSolution();
  // The arms object goes whatever the rig: a move-only rig's arms would be left over.
  if (m_arms != nullptr) {
    // The link is cut from both sides before the deletion, so the arms object cannot call back
    // into a controller that is being destroyed. Its destructor returns the player's own arms
    // before the rig hears that the scene is complete.
    PlayerICSArms* arms = m_arms;
    m_arms = nullptr;
    arms->SetController(nullptr);
    DestroyBSObject(arms->GetBSObject());
  }
  if (m_rig != nullptr && m_rig->GetEventReceiver() != nullptr) {
    SimpleEvent complete(ScriptMessage::kComplete);
    m_rig->GetEventReceiver()->HandleEventOrMessage(complete);
  }
  EventReceivers::Remove(*this);
  Player* player = GetScenePlayer();
  if (player != nullptr && player->GetPICSController() == this) player->ForgetPICSController();
}

// The scope outlives the dispatch below, so actions may call Destroy and still use the controller
// until they return. After the outermost call this object may be gone.
bool PlayerICSController::HandleEventOrMessage(IEvent& event) {
  DispatchScope scope;
  return LeanStateMachine::HandleEventOrMessage(event);
}

void PlayerICSController::SendToSelf(uint32_t message) {
  SimpleEvent event(message);
  HandleEventOrMessage(event);
}

bool PlayerICSController::IsMoveOnlyRig() const { return m_rig != nullptr && m_rig->GetType() == kMoveOnlyRigType; }

// True from creation until the arms report the end of the animation, the walk included, and also
// when no arms object could be made.
bool PlayerICSController::IsScriptPlaying() const { return m_arms == nullptr || !m_arms->HasAnimationEnded(); }

void PlayerICSController::StartShutdown() { SendToSelf(ScriptMessage::kShutDown); }

// One step at a time owns the frame. With none set, a player who has arrived but not yet entered
// the rig gets the movement event with a null value on every frame while he waits for the play
// message.
void PlayerICSController::PostUpdate(float dt) {
  if (m_postUpdate != nullptr) {
    (this->*m_postUpdate)(dt);
    return;
  }
  if (m_arrived && !m_inRig) {
    if (Player* player = GetScenePlayer())
      player->TriggerScriptEvent(static_cast<int>(PlayerEvents::kEventMovementChange), nullptr);
  }
}

// ---------------------------------------------------------------- readiness

bool PlayerICSController::IsPlayerReady(Player& player) const {
  if (!player.IsDropSequenceDone() && Player::IsJumpLevel()) return true;
  const PlayerWeaponObject* model = player.GetCurrentPlayerWeapon();
  const bool ready = !player.IsStaticCameraInUse() && !player.IsEnabled(Player::kWeaponSwitchFlag) &&
                     !player.IsEnabled(IAvatarContext::kMountedGunFlag) &&
                     (model == nullptr || model->GetDefinitionCrc() != kMountedGunWeapon) &&
                     player.GetFOV() == g_playerTuning.defaultFieldOfView && IsWeaponModelIdle(model) &&
                     !player.IsEnabled(Player::kAirborneFlag) && player.GetStance() == Player::kStanceStanding;
  const int stance = player.GetStance();
  if (stance == Player::kStanceProne || stance == Player::kStanceCrouching) {
    if (!player.ChangeStance(stance + 1, Player::kStanceTest)) player.ChangeStance(stance, Player::kStanceNoTest);
  }
  return ready;
}

void PlayerICSController::Action_OnBeginMoveToRig(IContext& context, const IEvent&, const Transition&) {
  PlayerICSController& controller = Of(context);
  Player* player = GetScenePlayer();
  if (player != nullptr && controller.IsPlayerReady(*player)) {
    controller.BeginMoveToRig();
  } else {
    controller.SendToSelf(ScriptMessage::kWaitForPlayerState);
  }
}

// Pushes the player towards what IsPlayerReady asks for: no firing, no aiming, and the field of
// view on its way back to the default, which the check compares exactly.
void PlayerICSController::Action_OnWaitForPlayerState(IContext& context, const IEvent&, const Transition&) {
  PlayerICSController& controller = Of(context);
  if (Player* player = GetScenePlayer()) {
    if (CWeapon* weapon = player->GetCurrentWeapon()) {
      if ((weapon->GetFlagsA() & CWeapon::kFiring) != 0) weapon->StopFiring();
    }
    player->Aiming().Aim(0);
    if (player->GetFOV() != g_playerTuning.defaultFieldOfView)
      player->View().TransitionFOV(g_playerTuning.defaultFieldOfView, kFovRate);
  }
  controller.m_postUpdate = &PlayerICSController::WaitForPlayerStatePostUpdate;
}

// The timer runs in seconds while dt comes in ticks. If there is no player the timer is not
// refilled, so the search for one repeats on every frame.
void PlayerICSController::WaitForPlayerStatePostUpdate(float dt) {
  m_pollTimer -= dt / kTicksPerSecond;
  if (m_pollTimer >= 0.0f) return;
  Player* player = GetScenePlayer();
  if (player == nullptr) return;
  if (IsPlayerReady(*player)) {
    if (PlayerWeaponObject* model = player->GetCurrentPlayerWeapon())
      model->TriggerScriptEvent(static_cast<int>(ScriptMessage::kHideWeapon), nullptr);
    // Cleared before BeginMoveToRig, which installs the walking or placing step; clearing it
    // afterwards would wipe that step out.
    m_postUpdate = nullptr;
    BeginMoveToRig();
  } else if (player->IsEnabled(IAvatarContext::kMountedGunFlag) &&
             !player->IsEnabled(Player::kWeaponSwitchFlag) && player->GetMMGPoint() != nullptr) {
    // Repeated at each poll until the player has left the mounted gun, but held back while a
    // weapon switch is under way.
    SimpleEvent dismount(ScriptMessage::kDismount);
    player->GetMMGPoint()->HandleEventOrMessage(dismount);
  }
  m_pollTimer = kReadinessPoll;
}

// ---------------------------------------------------------------- moving to the rig

void PlayerICSController::BeginMoveToRig() {
  Player* player = GetScenePlayer();
  if (player == nullptr) return;
  // The arms read the rig's packages and the scene properties now, so that they are in the Active
  // state when EnterRig calls SetPlayerArms.
  if (!IsMoveOnlyRig() && m_arms != nullptr) {
    SimpleEvent activate(ScriptMessage::kActivate);
    m_arms->HandleEventOrMessage(activate);
  }
  AI::RuntimeRig::RigControllerPlayer& rigs = player->GetRigController();
  if (rigs.GetRig() != m_rig) {
    rigs.ActionUnLockRig(rigs.GetRig());
    rigs.ActionSetRig(m_rig, false);
    rigs.ActionLockRig(m_rig);
  }
  player->SetAttachedToRig(true);
  if (m_hasPath) {
    // A negative start event means that this movement mode sends none. The number itself travels
    // in the pointer argument and must not be dereferenced.
    const int value = MovementOf(m_properties.movementMode).startEvent;
    if (value >= 0) {
      player->TriggerScriptEvent(static_cast<int>(PlayerEvents::kEventMovementChange),
                                 reinterpret_cast<void*>(static_cast<intptr_t>(value)));
    }
    m_postUpdate = &PlayerICSController::MoveToRigWithPathFinderPostUpdate;
  } else {
    m_postUpdate = &PlayerICSController::MoveToRigPostUpdate;
  }
  CMatrix view = player->GetTMLocalToWorld();
  // The turn starts from where the camera looks, if there is one, so the view does not jump. An
  // Euler z of -1.57 is stored as a yaw of about 4.71, and the pitch has the opposite sign of the
  // x angle.
  if (CCamera* camera = player->GetCamera()) view = camera->GetTMLocalToWorld();
  float x = 0.0f, y = 0.0f, z = 0.0f;
  view.ToEulerXYZ(x, y, z);
  m_properties.startYaw = WrapAngle(z);
  m_properties.startPitch = -x;
  SendToSelf(ScriptMessage::kMovingToRig);
}

void PlayerICSController::MoveToRigPostUpdate(float) {
  if (m_arrived) return;
  Player* player = GetScenePlayer();
  if (player == nullptr) return;
  // The rig's own position takes the place of the destination from the properties, which serves
  // only when there is no rig. The player keeps his rotation.
  CVector3 position = m_properties.destination;
  if (m_rig != nullptr) m_rig->GetPosition(position);
  CMatrix matrix = player->GetTMLocalToWorld();
  matrix.SetPos(position);
  player->SceneNode::SetTMLocalToWorld(matrix);
  player->PlayerTeleported();
  m_arrived = true;
  SendToSelf(ScriptMessage::kMoveToRigDone);
}

void PlayerICSController::MoveToRigWithPathFinderPostUpdate(float dt) {
  if (!m_arrived) MoveToRigWithPathFinder(dt);
}

// Returns the vector from the player to what he walks towards and decides m_arrived. With three
// nodes he aims at node 1, then at node 2, and has arrived once he is near that last one.
// m_pathNode then stays put, so the test succeeds again on later frames while Turn is still
// finishing.
CVector3 PlayerICSController::ChooseGoal(const CVector3& position, CVector3& snapTo) {
  const uint32_t nodes = m_path.GetSolutionCount();
  snapTo = m_properties.destination;
  if (!m_properties.direct && nodes > 1 && m_pathNode < nodes) {
    if (m_pathNode == 0) {
      m_pathNode = 1;
      m_currentYaw = m_properties.startYaw;
    }
    const CVector3 node = m_path.GetSolutionNode(m_pathNode)->GetEntryPosition();
    if (IsNear(position, node)) {
      if (m_pathNode + 1 == nodes) {
        m_arrived = true;
        // With snap set, the player is placed at the destination only if it is near the last node.
        // Placed farther off, he would fail the nearness test on the next frame and lose his
        // arrival before the turn is complete.
        if (!IsNear(m_properties.destination, node)) snapTo = node;
        return m_properties.destination - position;
      }
      ++m_pathNode;
    }
    return node - position;
  }
  m_arrived = IsNear(position, m_properties.destination);
  return m_properties.destination - position;
}

void PlayerICSController::MoveToRigWithPathFinder(float dt) {
  Player* player = GetScenePlayer();
  if (player == nullptr) return;
  if (m_firstFrame) {
    m_currentYaw = m_properties.startYaw;
    m_currentPitch = m_properties.startPitch;
    m_firstFrame = false;
  }
  const CVector3 position = player->GetPosition();
  CVector3 snapTo;
  CVector3 step = ChooseGoal(position, snapTo);
  const CVector3 direction = step;
  if (!m_arrived) {
    const float length = g_playerTuning.runSpeed * MovementOf(m_properties.movementMode).speedFactor *
                         dt / kTicksPerSecond;
    const float distance = step.Length();
    // Shortens the step to what the speed allows: 10 units to go with 0.2 allowed gives a factor
    // of 0.02. A shorter remainder is walked in full, so he never overshoots, and a distance of
    // zero is never divided by.
    if (distance > length) step = step * (length / distance);
    player->Movement().SetVelocity(dt > 0.0f ? step * (1.0f / dt) : CVector3(0.0f, 0.0f, 0.0f));
    PlacePlayer(*player, position + step);
    player->UpdateGetMovementSpeedBlend(dt);
    UpdateFootstepSounds(*player, step.Length());
  } else if (m_properties.snap) {
    PlacePlayer(*player, snapTo);
  }
  Turn(*player, direction);
  // Placed a second time at the same spot, because PlacePlayer takes the yaw that Turn has only
  // just changed.
  PlacePlayer(*player, player->GetPosition());
  player->PlayerTeleported();
  // Turn may have withdrawn the arrival, so this is tested after it. The message must stay last:
  // for a move-only rig that need not wait, it can run through to the shut-down and delete this
  // controller before it returns.
  if (m_arrived) {
    m_firstFrame = true;
    SendToSelf(ScriptMessage::kMoveToRigDone);
  }
}

void PlayerICSController::Turn(Player& player, const CVector3& direction) {
  // While walking he faces along his path: a direction along +y gives 0, and one along +x gives
  // minus half pi, wrapped to about 4.71.
  const float yawGoal =
      m_arrived ? m_properties.targetYaw : WrapAngle(std::atan2(-direction.x, direction.y));
  const float yawTurn = TurnBetween(m_currentYaw, yawGoal);
  if (std::fabs(yawTurn) > kTurnTolerance) {
    m_currentYaw = WrapAngle(m_currentYaw + kTurnFactor * yawTurn);
    player.SetYaw(m_currentYaw);
    // Withdrawing the arrival keeps the step running for another frame. It also sets the pitch
    // goal below to level, so the final pitch is approached only once the yaw is within tolerance.
    m_arrived = false;
  } else {
    m_currentYaw = yawGoal;
    if (m_properties.snap) player.SetYaw(yawGoal);
  }
  const float pitchGoal = m_arrived ? m_properties.targetPitch : 0.0f;
  const float pitchTurn = pitchGoal - m_currentPitch;
  if (std::fabs(pitchTurn) > kTurnTolerance) {
    m_currentPitch += kTurnFactor * pitchTurn;
    player.SetPitch(m_currentPitch);
    m_arrived = false;
  } else {
    m_currentPitch = pitchGoal;
    if (m_properties.snap) player.SetPitch(pitchGoal);
  }
}

void PlayerICSController::UpdateFootstepSounds(Player& player, float distance) {
  const CVector3 position = player.GetPosition();
  if ((position - m_lastFootstep).Length() < kFootstepStride) return;
  // Noted before the support check, so a stride made without support is used up in silence instead
  // of sounding late.
  m_lastFootstep = position;
  if (!player.IsEnabled(Player::kProbeSupportFlag | Player::kSupportedFlag)) return;
  OpCodesSoundEvent footstep;
  footstep.surface = player.Movement().GetSurfaceType();
  footstep.opcode = MovementOf(m_properties.movementMode).footstepKind;
  // The distance is the length of this frame's step: 0.05 gives a volume of 0.8 and a pitch of
  // 1.0, so longer steps sound quieter and higher.
  footstep.volumeScale = 1.0f - 4.0f * distance;
  footstep.pitchScale = 0.8f + 4.0f * distance;
  footstep.SendEvent();
  AI::EncounterManager::AISoundEventNotify(&player, position, g_playerTuning.footstepLoudness[0], true);
}

// ---------------------------------------------------------------- at the rig

void PlayerICSController::Action_OnMoveToRigDone(IContext& context, const IEvent&, const Transition&) {
  PlayerICSController& controller = Of(context);
  // Ends the walking step; from here PostUpdate falls back to the movement event until the scene
  // is entered.
  controller.m_postUpdate = nullptr;
  controller.SendToSelf(ScriptMessage::kWaitForPlay);
}

void PlayerICSController::Action_OnWaitForPlay(IContext& context, const IEvent&, const Transition&) {
  PlayerICSController& controller = Of(context);
  if (controller.m_point != nullptr) controller.m_point->SendMessagesToGroups(kSceneMessagesField, kSceneGroupsField);
  // Without the wait flag the scene activates itself, so arrival, waiting and playing all happen
  // within the same call.
  if (!controller.m_properties.waitForPlay) controller.SendToSelf(ScriptMessage::kActivate);
}

void PlayerICSController::Action_OnPlayPICS(IContext& context, const IEvent&, const Transition&) {
  PlayerICSController& controller = Of(context);
  // For a move-only rig reaching it is the whole scene, so the arms are never swapped.
  if (controller.IsMoveOnlyRig()) {
    controller.SendToSelf(ScriptMessage::kShutDown);
    return;
  }
  controller.EnterRig();
}

void PlayerICSController::EnterRig() {
  // Set before SetPlayerArms, because a scene without an animation can run ExitRig inside that
  // call, and ExitRig clears the flag again.
  m_inRig = true;
  Player* player = GetScenePlayer();
  if (player != nullptr && m_arms != nullptr) m_arms->SetPlayerArms(*player);
}

void PlayerICSController::Action_OnShutDown(IContext& context, const IEvent&, const Transition&) {
  PlayerICSController& controller = Of(context);
  // ExitRig comes first, as it needs the rig, the properties and the arms object. Destroy only
  // marks the controller here, since this action runs inside a dispatch, so the comparison below
  // still has a live object.
  controller.ExitRig();
  Player* player = GetScenePlayer();
  if (player != nullptr) {
    ShowLetterBox(*player, false);
  }
  Destroy();
  if (player != nullptr && player->GetPICSController() == &controller) player->ForgetPICSController();
}

void PlayerICSController::ExitRig() {
  m_arrived = false;
  m_inRig = false;
  Player* player = GetScenePlayer();
  if (player == nullptr || IsMoveOnlyRig() || m_arms == nullptr) return;
  // False means that no special arms were made, and the view and weapon are then left as they are.
  if (!m_arms->GiveBackPlayerArms(*player)) return;
  // A parachute scene leads into the drop instead: the player holds his own arms again, but they
  // stay hidden and the weapon stays lowered.
  if (m_properties.parachute) {
    player->TriggerScriptEvent(static_cast<int>(PlayerEvents::kEventParachuteDrop), player);
    player->SetDropSequenceFlags(player->IsDropSequenceDone(), true);
    return;
  }
  // From here on this reverses SetPlayerArms: the normal arms are shown, the view mode is applied
  // again and the weapon is shown and no longer lowered.
  if (PlayerArms* arms = player->GetArms()) arms->SetHidden(false);
  player->View().OnViewModeChange(player->GetViewMode(), true);
  player->PlayerTeleported();
  if (PlayerWeaponObject* model = player->GetCurrentPlayerWeapon()) {
    model->TriggerScriptEvent(static_cast<int>(ScriptMessage::kShowWeapon), nullptr);
    model->ClearStateFlags(PlayerWeaponObject::kLoweredFlag);
  }
}

}  // namespace CinematicTools
