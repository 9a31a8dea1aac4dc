/*
 * Sets up, places and tears down a local player, and passes rig, weapon and in-context scene
 * requests on to the parts that carry them out. Init_Create makes the event state machine and
 * resets the player to its start; Init_GameStart follows, bringing in the collision body, the
 * trigger tracking, the camera and the arms. The placement paths share m_yaw and m_pitch: the
 * node's matrix is rebuilt from the yaw alone, while the pitch is left to the view.
 */
#include "player/Player/Player.h"

#include "input/ControllerTuning.h"
#include "player/airdrop/DropZoneFields.h"

#include "ai/rigs/MMGPoint.h"

#include <algorithm>
#include <cmath>

#include "core/MathFun.h"
#include "game/CGameSettings.h"
#include "game/CState.h"
#include "game/SCoreGameSettings.h"
#include "game/Services.h"
#include "objects/CWeapon.h"
#include "objects/CWeaponFactory.h"
#include "player/Player/PlayerView.h"
#include "player/Player/PlayerParts.h"
#include "player/interfaces/PlayerEvents.h"
#include "player/tuning/PlayerTuning.h"
#include "player/weapon/PlayerWeaponObject.h"
#include "render/CCamera.h"
#include "scene/CScene.h"
#include "scene/CollisionGroups.h"
#include "scriptobjects/PlacedTriggerFields.h"
#include "scriptobjects/ProximityManagement.h"
#include "scriptobjects/TriggerObject.h"
#include "world/PlayerCharacterProxy.h"

namespace {

constexpr float kHearingRadius = 3.0f;
constexpr float kHearingSecondSize = 0.5f;

}  // namespace

// The aiming speeds are copied, so the controller tuning must hold its values before a player is
// constructed.
Player::Player() : m_extension(this) {
  m_targetable.SetOwner(*this);
  m_aimingSpeeds[0] = g_controllerTuning.leftRightAimingSpeed;
  m_aimingSpeeds[1] = g_controllerTuning.upDownAimingSpeed;
  m_shellShock.Init(this);
  m_rallyMode.Init(this);
}

// The body runs before the members are destroyed, so the scene, the gun and the phantom still find
// a whole player. m_state is owned here through a raw pointer; clearing it makes any event sent
// during the members' destruction a no-op in TriggerScriptEvent.
Player::~Player() {
  DestroyPICSController();
  ForgetMountedGun();
  RemovePhantomParachute();
  m_movement.DeInitCollision();
  delete m_state;
  m_state = nullptr;
}

// Kinds are compared by address. Each cast comes before the conversion to void*, because the bases
// lie at different offsets in the object; the caller must cast the result back to exactly the type
// of the kind it asked for. The targetable object is a member, not a base, so its own address is
// returned.
void* Player::AsKind(const SceneNodeKind& kind) {
  if (&kind == &kSceneNodeKind) return this;
  if (&kind == &IAvatarContext::kSceneNodeKind) return static_cast<IAvatarContext*>(this);
  if (&kind == &ILocalPlayer::kSceneNodeKind) return static_cast<ILocalPlayer*>(this);
  if (&kind == &IUpgradingPlayer::kSceneNodeKind) return static_cast<IUpgradingPlayer*>(this);
  if (&kind == &IInputPlayer::kSceneNodeKind) return static_cast<IInputPlayer*>(this);
  if (&kind == &IWeaponHolder::kSceneNodeKind) return static_cast<IWeaponHolder*>(this);
  if (&kind == &TargetableObject::kSceneNodeKind) return static_cast<TargetableObject*>(&m_targetable);
  return SceneNode::AsKind(kind);
}

void Player::Enable(uint32_t mask) {
  m_flags |= mask;
  // The comparison is exact: the static camera bit combined with another bit sets both flags but
  // leaves the models as they are.
  if (mask == kStaticCameraFlag && GetArms() != nullptr) m_inventory.HideAll(true);
}

void Player::Disable(uint32_t mask) {
  m_flags &= ~mask;
  if (mask == kStaticCameraFlag && GetArms() != nullptr) m_inventory.HideAll(false);
}

void Player::SetPhysicsFrozen(bool frozen) {
  if (frozen) {
    Enable(kPhysicsFrozenFlag);
  } else {
    Disable(kPhysicsFrozenFlag);
  }
}

int Player::GetControllerID() const {
  const IControlContext* controller = GetController(0);
  return controller != nullptr ? controller->GetControllerID() : -1;
}

IEventReceiver* Player::GetEventReceiver() { return m_state; }
const IEventReceiver* Player::GetEventReceiver() const { return m_state; }

void Player::TriggerScriptEvent(int event, void* data) {
  if (m_state == nullptr) return;
  // The event lives on the stack for this call, so a handler must not keep a pointer to it.
  PlayerScriptEvent scriptEvent(static_cast<uint32_t>(event), data);
  m_state->HandleEventOrMessage(scriptEvent);
}

void Player::Init_Create(int controllerId, int spawnIndex) {
  // Made once and kept if Init_Create runs again; the reset that follows does not replace it.
  if (m_state == nullptr) {
    m_state = kestrel::player::g_parts.makeStateMachine();
  }
  Reset(kResetLevelStart, static_cast<uint32_t>(spawnIndex >= 0 ? spawnIndex : controllerId));
  m_view.ResetFOV(true);
  m_hearingVolume.Init(this, CLSN_ID_HEARING_VOLUME, kHearingRadius, kHearingSecondSize,
                       &CHearingVolume::PlayBulletWhizBys);
  m_targeting.Init(TargetableObject::kAllied, &m_targetable);
}

// The player comes to life at its spawn point (its body joins the level's world there,
// held still for the first frames), the player's event machine learns of its player,
// and the view hangs under it. In the shell level the body only joins the world.
void Player::Init_GameStart() {
  const auto& services = kestrel::game::g_services;
  // The service is a function that may be unset; the level then counts as an ordinary one and the
  // player respawns.
  if (services.levelIsShell != nullptr && services.levelIsShell()) {
    m_movement.DeInitCollision();
    m_movement.InitCollision(g_GameSettings.IsMultiplayer() ? 31u : static_cast<uint32_t>(CLSN_ID_PLAYER));
    m_movement.HoldStill(4);
  } else {
    Respawn();
  }
  // Needs the state machine from Init_Create; without it the event is dropped.
  TriggerScriptEvent(PlayerEvents::kEventInitialize, this);
  m_proximityTracker.Set(this, ProximityTracker::kPlayer);
  RegisterProximityTracker(&m_proximityTracker);
  // Comes after the respawn, since the camera is hung at the eye height of the stance the player
  // has by then.
  if (CCamera* camera = GetCamera()) AttachCamera(*camera);
  m_rigController.Start(*this);
  CreateArms();
}

// A level start (mode 1) places the player at its spawn point.
void Player::Reset(int mode, uint32_t spawnIndex) {
  m_movementState = 0;
  m_previousMovementState = 0;
  m_idleTime = 0.0f;
  m_idle = true;
  m_frameTime = 0.0f;
  m_pitch = 0.0f;
  m_yaw = 0.0f;
  // Cleared directly and not through Disable, so no weapon model is shown or hidden here; the
  // initial flags are set again further down.
  m_flags = 0;
  m_movement.SetAirborneTime(0.0f);
  ResetDefaultTurnLimitX();
  ResetDefaultTurnLimitZ();
  SceneNode::SetTMLocalToWorld(CMatrix(true));
  PlayerTeleported();
  // A camera that hangs elsewhere keeps its matrix; the reset touches it just when this player's
  // node is its parent.
  if (CCamera* camera = GetCamera(); camera != nullptr && camera->GetParent() == this) {
    camera->SetTMLocalToParent(CMatrix(true));
  }
  m_stance = kStanceStanding;
  m_flags |= kInitialFlags;
  m_stanceChangeTimer = 0.0f;
  m_targetable.ResetTarget();
  m_previousTurnInput = 0.0f;
  m_previousLookInput = 0.0f;
  m_aiming.ClearStickyAim();
  RemovePhantomParachute();
  m_parachute = PlayerParachute{};
  m_parachuteDropPending = false;
  // Must follow the clearing of the node, the angles and the pending drop: the spawn point
  // overwrites all of them, and when no start is found the player stays at the cleared values.
  if (mode == kResetLevelStart) LoadSpawnPoint(static_cast<int>(spawnIndex));
  m_prompts.ClearAll();
  m_focusedPromptId = 0;
  // The focused prompt points into the slots of m_prompts, so it has to be dropped whenever the
  // list is cleared.
  m_focusedPrompt = nullptr;
  m_view.Reset();
  m_shellShock.Init(this);
  m_rallyMode.Init(this);
  m_rigController.Reset();
  m_proximityTracker.Reset();
  ForgetMountedGun();
  m_anchorRequested = false;
  m_attachedToRig = false;
  m_upgradeInProgress = false;
  // Acquired weapon modifiers outlast the other reset modes and are emptied at a level start
  // alone.
  if (mode == kResetLevelStart) std::fill(std::begin(m_acquiredModifiers), std::end(m_acquiredModifiers), 0u);
}

void Player::LoadSpawnPoint(int index) {
  using namespace PlacedTriggerField;
  // The first start with the index is remembered as a fallback, and one that also names this
  // player ends the search. For index 2 and player 1, a start (2, player 0) is held until (2,
  // player 1) replaces it.
  const TriggerObject* chosen = nullptr;
  for (TriggerObject* const* entry = GetTriggersBegin(); entry != GetTriggersEnd(); ++entry) {
    const TriggerObject& trigger = **entry;
    if (!trigger.IsPlayerSpawnPoint() || trigger.GetProperty().GetInt(kSpawnPointIndex) != index) continue;
    if (trigger.GetProperty().GetInt(kSpawnPlayerIndex) == m_playerIndex) {
      chosen = &trigger;
      break;
    }
    if (chosen == nullptr) chosen = &trigger;
  }
  m_spawnTrigger = chosen;
  m_dying = false;
  m_parachuteDropPending = chosen != nullptr && chosen->GetProperty().GetBool(AirDrop::DropZoneField::kStartsWithDrop);
  if (chosen != nullptr) SetSpawnTMLocalToWorld(*chosen);
  const int medkits = g_GameSettings.GetNumStartBonusItemsForCurrentLevel(0) +
                      (chosen != nullptr ? chosen->GetProperty().GetInt(kSpawnMedkits) : 0);
  // The inner max keeps the upper bound from falling below 0. Two bonus medkits and three from the
  // start, with a maximum of 4, give 4.
  m_medkitCount = MathFunClamp(medkits, 0, std::max(0, static_cast<int>(g_playerTuning.maximumCarriedItems)));
}

void Player::SetSpawnTMLocalToWorld(const TriggerObject& trigger) {
  CMatrix placement;
  trigger.GetMatrix(placement);
  float pitch = 0.0f;
  // Runs before the front is read, so a pose carried over from the end of the last level also
  // decides the heading; the pitch stays 0 unless it is changed here.
  PlayerView::CarryEndLevelPose(trigger, placement, pitch);
  const CVector3 front = placement.GetFront();
  m_yaw = MathFunAtan2F(front.x, front.y);
  m_pitch = pitch;
  PlaceNode(placement.GetPos());
  PlayerTeleported();
}

CCamera* Player::GetCamera() const {
  return m_playerIndex >= 0 && m_playerIndex < CScene::g_scene.GetNumCameras() ? CScene::g_scene.GetCamera(m_playerIndex)
                                                                                : nullptr;
}

void Player::AttachCamera(CCamera& camera) {
  CMatrix eye(true);
  // The table has three heights, so a dead player (stance 3) takes the standing 1.35 instead of
  // reading past its end; a crouching one gets 0.74.
  eye.SetPos(CVector3(0.0f, 0.0f, kEyeHeights[m_stance < kStanceDead ? m_stance : kStanceStanding]));
  CScene::g_scene.Attach(camera, *this, InheritFromParent::All, KeepTransform::Local, eye);
}

// The node keeps the position and the heading of the matrix's front; a tilt of the
// front up or down becomes the view's pitch.
void Player::SetTMLocalToWorld(const CMatrix& matrix) {
  const CVector3 front = matrix.GetFront();
  const float across = std::sqrt(front.x * front.x + front.y * front.y);
  // A front pointing straight up or down has no heading, so both angles keep their old values.
  // Otherwise a front of (0, 0.8, 0.6) has 0.8 across and gives a pitch of atan2(0.6, 0.8), about
  // 0.64 radians.
  if (across > 0.0f) {
    m_yaw = MathFunAtan2F(front.x, front.y);
    m_pitch = std::atan2(front.z, across);
  }
  PlaceNode(matrix.GetPos());
  PlayerTeleported();
}

// Callers set m_yaw first, and those that move the player to a new place call PlayerTeleported
// afterwards to bring the proxy along. The base class's SetTMLocalToWorld is named explicitly
// because the player's own override calls PlaceNode and would recurse without end.
void Player::PlaceNode(const CVector3& position) {
  CMatrix matrix;
  matrix.BuildRotZ(m_yaw);
  matrix.SetPos(position);
  SceneNode::SetTMLocalToWorld(matrix);
}

void Player::GetCentroid(CVector3& centroid) const {
  const Physics::Character::PlayerCharacterProxy* proxy = m_movement.GetProxy();
  // Before the proxy exists the node's position stands in for the centre of the body.
  centroid = proxy != nullptr ? proxy->GetCentroid() : GetPosition();
}

CSAEntry* Player::GetCSA() { return m_focusedPrompt; }

CVector3 Player::GetEyePosition() const {
  if (const CCamera* camera = GetCamera()) return camera->GetPosition();
  return GetPosition() + CVector3(0.0f, 0.0f, kStandingEyeHeight);
}

void Player::SceneNodeVisibility(const SceneNode& node, float& facing, float& distanceSquared) const {
  CVector3 toNode = node.GetTMLocalToWorld().GetPos() - GetPosition();
  distanceSquared = toNode.LengthSquared();
  const float length = std::sqrt(distanceSquared);
  // Also catches a square that overflows: a node 1e20 away gives 1e40, beyond a float, and counts
  // as infinitely far with a facing of 0. A NaN position ends up the same way.
  if (!std::isfinite(length)) {
    toNode = CVector3(0.0f, 0.0f, 0.0f);
    distanceSquared = INFINITY;
  } else if (length > 0.0f) {
    toNode *= 1.0f / length;
  }
  // For a player facing +Y and a node offset by (3, 4, 0), the squared distance is 25, the
  // direction (0.6, 0.8, 0) and the facing 0.8.
  facing = GetTMLocalToWorld().GetFront().Dot(toNode);
}

// ---------------------------------------------------------------- rigs

void Player::RequestAnchor(const CVector3& position, float heading, int policy, bool) {
  // A newer request replaces the older one. Resetting the request clears just this flag and leaves
  // the place and heading behind, so test it before reading them.
  m_anchorRequested = true;
  m_anchorPosition = position;
  m_anchorHeading = heading;
  m_anchorPolicy = policy;
}

// ---------------------------------------------------------------- in-context scenes

bool Player::TriggerCurrentWeaponModelEvent(uint32_t event) {
  // True means that a model was in hand and got the event, not that its script acted on it.
  if (m_inventory.GetCurrent() == nullptr) return false;
  m_inventory.GetCurrent()->TriggerScriptEvent(static_cast<int>(event), nullptr);
  return true;
}

void Player::PlayArmsSpineAnimation(const char* name, int partition, int callerId, float blendSeconds) {
  if (PlayerArms* arms = GetArms()) arms->PlaySpineAnimation(name, partition, callerId, blendSeconds);
}

// The entries of g_parts are called without a test, here and in the scene functions below, so the
// table must be filled before the first player is initialized or destroyed.
bool Player::SendToPICSController(IEvent& event) { return kestrel::player::g_parts.sendToScene(*this, event); }

bool Player::TakeOneShotKill() { return m_rallyMode.TakeOneShotKill(); }

void Player::TellControllerOfPlayerIndex() {
  // Call it once the player has its index and its first controller; without a controller nothing
  // is told.
  if (GetController(0) != nullptr) GetController(0)->SetControllerID(GetPlayerIndex());
}

void Player::CreatePICSController(AI::RuntimeRig::IRigInstance* rig, uint32_t startMessage,
                                  const CinematicTools::PICSFlexProperties& properties,
                                  CinematicTools::PlayerICSPoint* point) {
  kestrel::player::g_parts.startScene(*this, rig, startMessage, properties, point);
}

// The destructor calls this unconditionally, so endScene must accept a player that has no scene.
void Player::DestroyPICSController() { kestrel::player::g_parts.endScene(*this); }

bool Player::IsPICSPlaying() const { return kestrel::player::g_parts.scenePlaying(*this); }

void Player::PICSPostUpdate(float frames) { kestrel::player::g_parts.stepScene(*this, frames); }
