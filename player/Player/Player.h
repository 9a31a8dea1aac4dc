#pragma once
// A local player's avatar. The level load makes one per local player (PlayerSP.h in
// single player, player/PlayerMP/PlayerMP.h in multiplayer), numbers it, gives it a controller and adds
// it to the scene, which updates it every frame.
//
// The player is a scene node whose local matrix holds only its position and yaw, a
// controlled entity (its controllers write movement and look input before its update)
// and an avatar (IAvatarContext). What the world collides with is a character proxy
// (world/PlayerCharacterProxy) whose capsule follows the stance; the view hangs the
// scene's camera of the player's index under the player's node. The per-frame work:
// BeginUpdate (input, turning, movement, the proxy) and PostUpdate (ground support,
// view, field of view, movement state, animation blends). Main thread.
//
// Its members live in this folder, one file per concern (PlayerMovement.cpp,
// PlayerInventory.cpp, ...). Other folders see a player only through the interfaces it
// fills in: the avatar (scene/IAvatarContext.h), the controlled entity
// (vehicles/IControlled.h), the rig rider (ai/rigs/IRigRider.h), the input player
// (input/IInputPlayer.h, a kind its node answers) and the local player the level load drives
// (player/interfaces/ILocalPlayer.h, made by player/level/PlayerFactory.h).
//
// Times: `frames` are frames of 1/59.94 s; s = frames / 59.94 seconds. Angles in
// radians; heading 0 faces +Y and grows counter-clockwise (the front of heading h is
// (-sin h, cos h)). The world is Z-up.

#include <cstdint>
#include <memory>

#include "ai/rigs/IRigRider.h"
#include "ai/rigs/RigControllerPlayer.h"
#include "core/CMatrix.h"
#include "core/CVector3.h"
#include "core/ClassAllocation.h"
#include "core/NameCrc.h"
#include "input/IInputPlayer.h"
#include "player/Player/CSAList.h"
#include "player/interfaces/ILocalPlayer.h"
#include "player/interfaces/IUpgradingPlayer.h"
#include "player/weapon/IWeaponHolder.h"
#include "player/Player/PlayerAiming.h"
#include "player/Player/PlayerHealth.h"
#include "player/Player/PlayerView.h"
#include "player/Player/PlayerInventory.h"
#include "player/Player/PlayerMovement.h"
#include "player/body/PlayerArms.h"
#include "player/Player/PlayerExtension.h"
#include "player/body/PlayerLegs.h"
#include "player/Player/PlayerParachute.h"
#include "player/weapon/PlayerWeaponObject.h"
#include "player/Player/RallyModeManager.h"
#include "player/Player/ShellShockManager.h"
#include "player/Player/TargetablePlayerObject.h"
#include "player/Player/TargetingSystemPlayer.h"
#include "scene/CollisionGroups.h"
#include "scene/IAvatarContext.h"
#include "scene/SceneNode.h"
#include "scriptobjects/ProximityTracker.h"
#include "vehicles/IControlled.h"
#include "world/CHearingVolume.h"

class BSObject;
class CCamera;
class CCollision;
class CStaticObject;
class CThrownBullet;
struct DumpObject;
struct PickupInfo;
class CSoldierObject;
class CVolFrustum;
class PlayerMP;
class CVehicle;
class CWeapon;
class WeaponModifier;
class DamageEvent;
class TriggerObject;

namespace AI::RuntimeRig {
class IRigInstance;
class MMGPoint;
}  // namespace AI::RuntimeRig
namespace CinematicTools {
class PlayerICSController;
class PlayerICSPoint;
struct PICSFlexProperties;
}  // namespace CinematicTools

namespace ESM {
class CState;
}
namespace Physics::Character {
class PlayerCharacterProxy;
}

class Player : public SceneNode,
               public IAvatarContext,
               public IControlled,
               public AI::RuntimeRig::IRigRider,
               public IInputPlayer,
               public ILocalPlayer,
               public IUpgradingPlayer,
               public IWeaponHolder {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  // The flag word.
  static constexpr uint32_t kCrouchedFlag = 0x1u;
  static constexpr uint32_t kAirborneFlag = 0x2u;
  static constexpr uint32_t kSupportedFlag = 0x4u;
  static constexpr uint32_t kHitReactionFlag = 0x8u;  // the weapon's hit reaction plays
  static constexpr uint32_t kPhysicsFrozenFlag = IAvatarContext::kPhysicsFrozenFlag;
  static constexpr uint32_t kInvincibleFlag = 0x40u;
  static constexpr uint32_t kReloadingFlag = 0x80u;  // the weapon's reload runs
  static constexpr uint32_t kStrafingFlag = 0x4000u;
  static constexpr uint32_t kWalkingFlag = 0x8000u;
  static constexpr uint32_t kRunningFlag = 0x10000u;
  static constexpr uint32_t kIdleFlag = 0x20000u;
  static constexpr uint32_t kLeanModeFlag = 0x40000u;
  static constexpr uint32_t kSprintingFlag = IAvatarContext::kSprintingFlag;
  static constexpr uint32_t kProbeSupportFlag = 0x200000u;
  static constexpr uint32_t kShotThisFrameFlag = 0x400000u;
  static constexpr uint32_t kStaticCameraFlag = 0x800000u;
  static constexpr uint32_t kFiredThisFrameFlag = 0x4000000u;
  static constexpr uint32_t kLookInputFlag = 0x10000000u;
  static constexpr uint32_t kCommunicateIntentFlag = 0x40000000u;
  static constexpr uint32_t kProneFlag = 0x80000000u;
  // Flags the player's event state machine keeps: carried by the aircraft before a
  // drop, the drop under way, and a weapon switch under way.
  static constexpr uint32_t kAttachedToCarrierFlag = 0x10u;
  static constexpr uint32_t kDropFlag = 0x20u;
  static constexpr uint32_t kWeaponSwitchFlag = 0x20000000u;
  // Set at construction and at every reset: idle, and the two attachment bits.
  static constexpr uint32_t kInitialFlags = kIdleFlag | IAvatarContext::kAttachmentFlags;

  // Stances (EStance).
  static constexpr int kStanceProne = 0;
  static constexpr int kStanceCrouching = 1;
  static constexpr int kStanceStanding = 2;
  static constexpr int kStanceDead = 3;
  // Stance-change test modes: test the new capsule, or take it without a test.
  static constexpr int kStanceTest = 0;
  static constexpr int kStanceNoTest = 1;

  // View modes (ViewMode).
  static constexpr int kViewFirstPerson = 0;
  static constexpr int kViewMountedGun = 1;
  static constexpr int kViewVehicle = 2;
  static constexpr int kViewDeath = 3;
  static constexpr int kViewParachuteLanding = 4;
  static constexpr int kViewParachuteFall = 5;
  static constexpr int kViewSprint = 6;
  static constexpr int kViewLockedFreeLook = IAvatarContext::kViewLockedFreeLook;
  static constexpr int kViewAnimationDriven = 8;
  static constexpr int kViewLookAt = 9;

  // Reset modes: the level start places the player at its spawn point.
  static constexpr int kResetLevelStart = 1;

  // Eye heights above the player's position by stance (prone, crouching, standing).
  static constexpr float kEyeHeights[3] = {0.4f, 0.74f, 1.35f};
  static constexpr float kStandingEyeHeight = kEyeHeights[kStanceStanding];
  static constexpr float kCapsuleRadius = 0.3f;
  static constexpr float kCapsuleBottom = 0.3f;
  // Field-of-view change while aiming, degrees a second.
  static constexpr float kAimFovRate = 45.0f;
  // The pitch limit the player starts with: 85 degrees each way.
  static constexpr float kDefaultPitchLimit = 1.4835298f;

  Player();
  ~Player() override;
  // The scene destroys its avatars at level end.
  void Destroy() override { delete this; }
  // As its avatar context and as a controlled thing (IAvatarContext, IControlled).
  Player* AsPlayer() override { return this; }
  const Player* AsPlayer() const override { return this; }
  IAvatarContext& GetAvatarContext() override { return *this; }
  IControlled& GetControlled() override { return *this; }
  bool AddController(IControlContext* controller) override { return IControlled::AddController(controller); }
  void SetPhysicsFrozen(bool frozen) override;
  static constexpr SceneNodeKind kSceneNodeKind{"Player"};
  SceneRole GetRole() const override { return SceneRole::Player; }
  // Also its avatar context (IAvatarContext) and what the AI sees of it
  // (TargetableObject).
  void* AsKind(const SceneNodeKind& kind) override;
  // What the AI sees of the player, and his own targeting view, which tells the
  // enemies that come close.
  TargetablePlayerObject& GetTargetableObject() { return m_targetable; }
  TargetingSystemPlayer& GetTargetingSystem() { return m_targeting; }
  SceneNode* GetAvatarNode() override { return this; }
  bool IsPlayer() const override { return true; }
  AI::RuntimeRig::IRigRider* AsRigRider() override { return this; }
  // ---- what the rest of the game asks of the avatar (IAvatarContext) ----
  bool TakeOneShotKill() override;
  bool GetAnimationBlends(AnimationBlends& blends) override;
  bool IsCurrentWeaponIdle() const override;
  bool IsCurrentWeaponPutAway() const override;
  void EnterVehicle(CVehicle& vehicle) override;
  void LeaveVehicle(const CMatrix& vehicleMatrix) override;
  void AddDefaultController() override;
  // ---- what the input layer asks (IInputPlayer) ----
  void TellControllerOfPlayerIndex() override;
  bool IsDead() const override { return m_stance == kStanceDead; }
  bool IsInLockedFreeLook() const override { return m_view.GetMode() == kViewLockedFreeLook; }
  bool IsHoldingGrenade() const override;
  // ---- what the rigs ask (AI::RuntimeRig::IRigRider) ----
  bool SendToPICSController(IEvent& event) override;
  bool CanHandleDamage() const override { return true; }
  // The player's side: what the player's bullets are told apart by and what the other
  // side's bullets strike.
  uint32_t GetCollisionId() const override { return CLSN_ID_PLAYER; }
  bool IsVisible(CDrawContext&) const { return false; }
  void GetCentroid(CVector3& centroid) const override;
  IEventReceiver* GetEventReceiver() override;
  const IEventReceiver* GetEventReceiver() const override;
  // Passes the event to the player's event state machine (nothing without one); the
  // data word is the console address of the object named, 0 for none.
  void TriggerScriptEvent(int event, void* data) override;
  // An outside placement (a test, a viewer, the level start): the yaw takes the
  // heading of the matrix's front, the pitch its tilt, and the proxy is re-seated
  // there.
  void SetTMLocalToWorld(const CMatrix& matrix) override;

  void SetPlayerIndex(int index) override { m_playerIndex = index; }
  int GetPlayerIndex() const override { return m_playerIndex; }
  // The controller id of the first controller; -1 without one.
  int GetControllerID() const override;

  // Field of view, the hearing volume, the event machine; the rest starts with the
  // first frame. Reset(level start) places the player at the spawn point.
  // The player start of index spawnIndex (-1: the controller's index) places him.
  void Init_Create(int controllerId, int spawnIndex = -1) override;
  // The proxy at the player, the start event, and the camera hung under the player.
  void Init_GameStart() override;
  void Reset(int mode, uint32_t spawnIndex) override;
  // The level's player start of that start index (the one meant for this player's
  // index first, else the first of the index) places the player; the medkits are
  // the level's bonus ones and those the start gives, within the tuning's carried-item
  // count. Without such a start the player stays where the reset put it.
  void LoadSpawnPoint(int index);
  // The player stands at the trigger's placement facing its front, level.
  void SetSpawnTMLocalToWorld(const TriggerObject& trigger) override;
  // The start the player was last placed at; null when there was none.
  const TriggerObject* GetSpawnTrigger() const { return m_spawnTrigger; }
  int GetMedkitCount() const { return m_medkitCount; }
  const ProximityTracker& GetProximityTracker() const { return m_proximityTracker; }
  // The scene's camera of this player's index; null when there is none.
  CCamera* GetCamera() const override;
  void AttachCamera(CCamera& camera);

  // The flag word (IAvatarContext's flags and the kinds above): Enable sets the bits
  // of the mask, Disable clears them, IsEnabled is true when any is set. The static
  // camera's bit alone also hides (Enable) or shows (Disable) the arms and every
  // weapon model, ends each weapon's firing loop and unequips (or equips) the models.
  void Enable(uint32_t mask) override;
  void Disable(uint32_t mask) override;
  bool IsEnabled(uint32_t mask) const override { return (m_flags & mask) != 0; }
  bool HasFlag(uint32_t mask) const { return IsEnabled(mask); }
  uint32_t GetFlags() const { return m_flags; }

  // ---- the per-frame update (PlayerUpdate.cpp) ----
  void BeginUpdate(float frames) override;
  void PostUpdate(float frames) override;

  // ---- movement (player/Player/PlayerMovement.h) ----
  PlayerMovement& Movement() { return m_movement; }
  const PlayerMovement& Movement() const { return m_movement; }
  // The stick's movement (the player variant may hold it back first).
  void ObjectMove(float forward, float side, float up) override { m_movement.Move(forward, side, up); }
  // The physics step (the player variant counts its timers with it).
  virtual void HavokUpdate(float frames) { m_movement.PhysicsStep(frames); }
  // A jump from the ground; the player variant may hold it back.
  virtual bool CanJump() const { return m_movement.IsOnGroundToJump(); }
  virtual void HasJumped() {}
  void SetMovementInput(float forward, float side, float up) override { m_movement.SetInput(forward, side, up); }
  CVector3 GetWorldLinearVelocity() const override { return m_movement.GetVelocity(); }
  // The proxy at the node, no velocity, the view at the stance's eye.
  void PlayerTeleported() override { m_movement.Teleported(); }
  // The sprint points' regeneration rate of the player variant, in points per second:
  // the tuning's.
  virtual void ResetSprintRegenRate();
  // The frame's time (frames of 1/59.94 s) the begin-update was given.
  float GetFrameTime() const { return m_frameTime; }

  // ---- turning (PlayerTurning.cpp) ----
  virtual void ObjectTurn(float look, float turn);
  void Turn(float speed);
  void Look(float speed);
  void SetTurnLimitX(float low, float high);
  void SetTurnLimitZ(float low, float high);
  void ResetDefaultTurnLimitX();
  void ResetDefaultTurnLimitZ();
  // ---- sounds (PlayerSounds.cpp) ----
  // Plays a context sound (player/Player/ContextSound.h): a foley movement on the surface
  // under the player or an alias at the player's node; values outside 0 to 27 play
  // nothing. The zoom step (25) and the parachute (27) loop: their handles are kept
  // until StopSound ends them; StopSound does nothing for other values.
  void PlaySound(int contextSound);
  void StopSound(int contextSound);
  // The last context sound asked for (-1 before the first).
  int GetLastContextSound() const { return m_lastContextSound; }
  // A footstep every 1.5 units walked on the ground, heard by the AI over the
  // stance's radius.
  void UpdateFootstepSounds(float frames);
  const CVector3& GetFootstepPosition() const { return m_footstepPosition; }
  float GetAimingLeftRightSpeed() const;
  float GetAimingUpDownSpeed() const;
  // The analog sensitivity of the player's controller options.
  virtual float GetAnalogSensitivity() const;
  virtual float GetMoveSpeedFactor() const { return 1.0f; }

  // ---- stance (PlayerStance.cpp) ----
  // True when the change was made; false when refused or blocked (stance 3 returns
  // false although it is made).
  virtual bool ChangeStance(int stance, int mode);
  virtual void SetAvatarStance(int) {}
  virtual void SetAvatarJumping(bool) {}
  virtual void SetAvatarPeekLean(float, float) {}
  bool IsCrouching() const { return IsEnabled(kCrouchedFlag); }
  bool IsProne() const { return IsEnabled(kProneFlag); }
  int GetStance() const { return m_stance; }
  float GetStanceChangeTimer() const { return m_stanceChangeTimer; }
  // The capsule of a stance (its upper end at the stance's eye height, moved towards
  // the view position when that lies 0.05 or more away horizontally); a stance lower
  // than the reference gets the next higher stance's capsule.
  struct Capsule {
    CVector3 bottom, top;
    float radius;
  };
  Capsule GetNewStanceCapsule(int stance) const;
  // Whether a contact blocks a stance change: not static props or thrown objects, not
  // the ground below (normal z >= 0.99), not a normal that agrees with the capsule's
  // surface normal at the point (dot >= 0.99).
  static bool DoesContactPreventStanceChange(const CVector3& point, const CVector3& normal, const SceneNode* other,
                                             const CVector3& capsuleBottom, const CVector3& capsuleTop);
  // The capsule's outward normal at a point (zero on its axis).
  static CVector3 GetSurfaceNormal(const CVector3& point, const CVector3& a, const CVector3& b);

  // ---- the view and the field of view (player/Player/PlayerView.h) ----
  PlayerView& View() { return m_view; }
  const PlayerView& View() const { return m_view; }
  // With blend, the change eases from the last camera matrix over a second.
  void SetViewMode(int mode, bool blend = false) override { m_view.SetMode(mode, blend); }
  int GetViewMode() const { return m_view.GetMode(); }
  bool IsInMountedGunView() const override { return m_view.GetMode() == kViewMountedGun; }
  float GetFOV() const override { return m_view.GetFOV(); }
  // The pointer aiming follows the axes of the mounted gun's fire point.
  void SetFireAxes(const CVector3& forward, const CVector3& right, const CVector3& up) override {
    m_extension.SetFireAxes(forward, right, up);
  }
  // The camera's matrix under the player's node (nothing without a camera).
  void SetHeadHook(const CMatrix& matrix) override;

  // ---- riding a vehicle (PlayerVehicle.cpp) ----
  // The vehicle the player rides (set and cleared by the vehicle); null on foot or
  // once the vehicle is gone. The vehicle view (view mode 2) follows its matrix.
  void SetVehicle(CVehicle* vehicle);
  CVehicle* GetVehicle() const;
  void SetSeatedInVehicle(bool seated) { m_seatedInVehicle = seated; }
  bool IsSeatedInVehicle() const { return m_seatedInVehicle; }
  // The node stands at the position turned to the yaw.
  void PlaceNode(const CVector3& position);
  // The physics step's velocity under the parachute: the state machine's constraints
  // change it.
  CVector3 ParachuteStepVelocity(float seconds, const CVector3& velocity);
  // The parachute phantom follows the proxy.
  void FollowPhysicsStep(const CVector3& proxyPosition);
  // The speed in units per second; the top speed of the stance (or of any stance).

  // ---- animation blends (PlayerBlends.cpp) ----
  void UpdateGetMovementSpeedBlend(float frames);
  float GetMovementSpeedBlend();
  float GetHeadTurnBlend() const;
  float GetHeadLookBlend() const;
  float GetStrafeBlend() const;
  float GetLookSpeed() const;
  float GetTurnSpeed() const;
  float GetHitReactionBlend() const { return 0.5f * (1.0f + m_hitReactionBlend); }
  void UpdatePlaybackMultipliers();
  // The multipliers the first-person models would play at: the spine, the hands and
  // the weapon (1.0 each while no model is held).
  float GetSpinePlaybackMultiplier() const { return m_spineMultiplier; }
  float GetHandsPlaybackMultiplier() const { return m_handsMultiplier; }
  void SetHeadTurnRange(float minimum, float maximum);
  void SetHeadLookRange(float minimum, float maximum);

  // ---- inputs and state the controller and views use ----
  void SetLookInput(float look, float turn) override {
    m_lookInput[0] = look;
    m_lookInput[1] = turn;
  }
  float GetPitch() const { return m_pitch; }
  // The head's turn (radians) the locked free look shows.
  float GetHeadTurn() const { return m_headTurn[0]; }
  // The pitch the last look step applied, and the turn speed the last turn was given.
  float GetLookDelta() const { return m_lookDelta; }
  float GetTurnSpeedArgument() const { return m_turnSpeedArgument; }
  void SetPitch(float pitch) { m_pitch = pitch; }
  float GetYaw() const { return m_yaw; }
  void SetYaw(float yaw) { m_yaw = yaw; }
  float GetPitchLimitLow() const { return m_pitchLimitLow; }
  float GetPitchLimitHigh() const { return m_pitchLimitHigh; }
  bool IsPitchLimitOn() const { return m_pitchLimitOn; }
  // A yaw limit switched on also stops a quick turn from turning.
  bool IsTurnLimitOn() const override { return m_yawLimitOn; }
  int GetMovementState() const { return m_movementState; }
  bool IsDying() const override { return m_dying; }
  void SetIsDying(bool dying) { m_dying = dying; }
  PlayerExtension& GetExtension() { return m_extension; }
  const PlayerExtension& GetExtension() const { return m_extension; }
  CHearingVolume& GetHearingVolume() { return m_hearingVolume; }
  // The player's event state machine (state/PlayerState.h); null before Init_Create.
  ESM::CState* GetStateMachine() const { return m_state; }
  void SetHudTimer(float seconds) override { m_hudTimer = seconds; }
  float GetHudTimer() const override { return m_hudTimer; }
  void SetSpawnPointIndex(int index) override { m_spawnPointIndex = index; }
  int GetSpawnPointIndex() const override { return m_spawnPointIndex; }
  float GetInactionTime() const { return m_inactionTime; }
  float GetIdleTime() const { return m_idleTime; }
  bool IsAnimationDriven() const { return m_animationDriven; }
  // Restores and tests set it directly.
  void SetMovementSpeedBlend(float blend) { m_movementSpeedBlend = blend; }

  // ---- prompts ----
  bool AddCSA(const CSAEntry& entry) override { return m_prompts.AddEntry(entry); }
  bool RemoveCSA(int32_t id) override { return m_prompts.RemoveEntry(id); }
  CSAList& GetPromptList() { return m_prompts; }
  int GetNumCSA() const { return m_prompts.GetCount(); }
  // The entry with the id; null for none.
  const CSAEntry* FindCSA(int32_t id) { return m_prompts.FindEntry(id); }
  // The prompt the pick rule chose this frame, or null.
  CSAEntry* GetCSA() override;
  // What the heads-up display reads (PlayerHud.cpp).
  int32_t GetMedicalKitCount() const override { return m_medkitCount; }
  int32_t GetStanceIndex() const override { return m_stance; }
  float GetSprintPoints() const override { return m_movement.GetSprintPoints(); }
  const CSAEntry* GetShownPrompt() const override { return m_focusedPrompt; }
  SceneNode* GetCrossHairAim(float& offset, float& distance) const override;
  CSprite* GetWeaponOverlay() const override;
  void SetWeaponOverlayDrawn(bool drawn) override;
  int32_t GetFocusedPromptId() const { return m_focusedPromptId; }

  // ---- what other folders read of the player ----
  // The eye of the view: the camera's position, else the standing eye height above
  // the player.
  CVector3 GetEyePosition() const;
  // How the node lies for this player: `facing` the cosine between the player's front
  // and the direction to the node (0 for a node at the player's position or infinitely
  // far), and the squared distance from the player's position.
  void SceneNodeVisibility(const SceneNode& node, float& facing, float& distanceSquared) const override;
  // ---- melee, targeting and sticky aim (PlayerMelee.cpp, PlayerTargeting.cpp) ----
  // The side the player fights on.
  int GetTargetTeam() const { return 1; }
  // With a weapon model in hand, asks the player's script for a melee strike (event 7);
  // the strike lands at the animation's hit moment (DoMeleeImpact).
  virtual void MeleeAttack();
  // The strike: a ray from the camera to just beyond the reach stops it at a wall;
  // otherwise every damageable node a sphere at the reach penetrates takes the current
  // weapon's melee damage, each once.
  void DoMeleeImpact();
  void ApplyMeleeDamgeToNPC(CSoldierObject& soldier, float damage);
  // A multiplayer player struck.
  void ApplyMeleeDamgeToPlayer(Player& victim, float damage);
  void ApplyMeleeDamgeToGenericDestructible(SceneNode& node, float damage);
  // Whether the player lets bullets pass this frame: none are filtered.
  bool IsBulletFiltered() const { return false; }
  // What the multiplayer player's third-person body plays (CAvatarBody's event
  // numbers); the player itself has no body to tell.
  virtual void SendAvatarEvent(int) {}

  // ---- weapon models (player/Player/PlayerInventory.h) ----
  PlayerInventory& Inventory() { return m_inventory; }
  const PlayerInventory& Inventory() const { return m_inventory; }
  // What the weapon models ask of their holder (IWeaponHolder) and the avatar's
  // weapons: the inventory's slots.
  PlayerWeaponObject* GetCurrentPlayerWeapon() const override { return m_inventory.GetCurrent(); }
  PlayerWeaponObject* GetGrenadePlayerWeapon() const override { return m_inventory.GetGrenade(); }
  PlayerWeaponObject* GetMapPlayerWeapon() const override { return m_inventory.GetMap(); }
  CWeapon* GetCurrentWeapon() const override { return PlayerInventory::WeaponOf(m_inventory.GetCurrent()); }
  CWeapon* GetPrimaryWeapon() const override { return PlayerInventory::WeaponOf(m_inventory.GetPrimary()); }
  CWeapon* GetSecondaryWeapon() const override { return PlayerInventory::WeaponOf(m_inventory.GetSecondary()); }
  CWeapon* GetGrenadeWeapon() const override { return PlayerInventory::WeaponOf(m_inventory.GetGrenade()); }
  uint32_t GetCurrentPlayerWeaponNameCrc() const override;
  // Weapons a placed object hands over, through the avatar's interface
  // (PlayerGivenWeapons.cpp).
  void EquipGivenWeapon(uint32_t crc, int rounds) override;
  bool HasWeaponInHand(uint32_t crc) const override;
  void SwitchToWeapon(uint32_t crc, int rounds) override;
  // The starting weapons of the player variant (none in the base).
  virtual void ResetInitialWeapons() {}
  // The multiplayer avatar body carries the weapon; nothing in the base.
  virtual void SetAvatarWeapon(CWeapon*) {}
  static constexpr int kMaxAcquiredModifiers = IUpgradingPlayer::kMaxAcquiredModifiers;
  // ---- aiming: the sights, zoom, the shot's kick, the spread and the sticky aim
  // (player/Player/PlayerAiming.h) ----
  PlayerAiming& Aiming() { return m_aiming; }
  const PlayerAiming& Aiming() const { return m_aiming; }
  float GetAccuracy() const override { return m_aiming.GetSpread(); }
  const void* GetScopeTexture() const override { return m_aiming.GetScopeTexture(); }
  void ExplosionForce(float force) override { m_aiming.Push(force); }
  // Once a frame from the post-update: a frame without a zoom step ends the zoom sound.
  virtual void UpdateWeapons() { m_aiming.EndZoomFrame(); }

  // ---- firing and reloading (PlayerWeapons.cpp) ----
  // A shot of the model in hand (event 4), heard by the AI unless it is a grenade;
  // not while shooting is blocked, during a switch, while the weapon may not fire, or
  // sprinting (but a grenade).
  void ShootWeapon() override;
  void GetLookView(float* yaw, float* pitch, float* fieldOfViewShare) const override;
  // The multiplayer avatar body's sights; nothing in the base.
  virtual void SetAvatarIronSights(bool) {}
  // The weapon scripts tell when the weapon in hand starts and stops firing and
  // reloading; the single player does nothing with it.
  virtual void OnWeaponStartFiring() {}
  virtual void OnWeaponStopFiring() {}
  virtual void OnWeaponStartReloading() {}
  virtual void OnWeaponStopReloading() {}
  // A reload of the model in hand when it can refill its clip (event 5), heard by the
  // AI; the grenade's event goes out whatever its clip.
  void ReloadWeapon() override;
  // The single player carries no medkit of its own to use.
  virtual void ActivateMedkit() {}
  // The first-person arms the models hang from; null while the player has none. The
  // arms live in the scene and the factory's pool, which destroy them (at a level's end
  // or restart); the player forgets them then.
  PlayerArms* GetArms() const { return m_arms.Get(); }
  void SetArms(PlayerArms* arms) { m_arms = arms; }
  // Makes the arms from the "PlayerArms" record and hangs them from the player's node,
  // unless it has them (PlayerArmsSetup.cpp).
  void CreateArms();
  // ---- health (player/Player/PlayerHealth.h) ----
  PlayerHealth& Health() { return m_health; }
  const PlayerHealth& Health() const { return m_health; }
  float GetHealth() const override { return m_health.Get(); }
  bool ModifyHealth(float change) override { return m_health.Modify(change); }
  bool ModifyHealth(float change, const DamageEvent& event) override { return m_health.Modify(change, event); }
  void SetInvincibility(bool on, float frames, float healthFraction) override {
    m_health.SetInvincibility(on, frames, healthFraction);
  }
  // The hit hooks of a change of health with an event; nothing in the base.
  virtual void HandleHitBy(const DamageEvent&) {}
  virtual void SetAvatarDamageEvent(const DamageEvent&) {}
  virtual void UpdateDrifting(float) {}
  // The variant's maximum and the regeneration it restarts after a hit.
  float GetHealthMax() const override { return 1.0f; }
  void ResetHealthRegenerateDelay() override {}
  // A weapon upgrade being fitted, and the modifiers acquired (eight slots, 0 empty, in
  // the order acquired; PlayerModifiers.cpp).
  bool IsUpgradeInProgress() const override { return m_upgradeInProgress; }
  void SetUpgradeInProgress(bool inProgress) override { m_upgradeInProgress = inProgress; }
  // Stores the modifier in the first empty slot; false when all are taken.
  bool AddAcquiredModifierCRC(uint32_t modifierCrc);
  int GetNumAcquiredModifiers() const override;
  // A slot's modifier; 0 for an empty slot or an index outside 0 to 7.
  uint32_t GetAcquiredModifierCRCByIndex(int index) const;
  // Whether a slot holds the value (0 asks whether a slot is empty).
  bool HasAcquiredModifier(uint32_t modifierCrc) const override;
  // What a weapon upgrade station asks besides (IUpgradingPlayer; PlayerUpgradeWeapon.cpp).
  bool IsWeaponReady() const override;
  void SetUpgradeBeingAttached(uint32_t modifierCrc) override;
  bool BringWeaponForUpgrade(uint32_t weaponId) override;
  // After a restore: each acquired modifier is fitted again to its weapon when the
  // inventory holds that weapon.
  void RestoreWeaponModifiers();
  // The scope upgrade: the view's scope flag, and the scope modifier fitted to (or
  // removed from) its rifle, which is added to the inventory when the player lacks it.
  bool IsScopeEnabled() const { return m_view.IsScopeEnabled(); }
  void SetScopeEnabled();
  void SetScopeDisabled();
  // After a checkpoint restore: the event machine starts again from idle, the weapons
  // are raised, the HUD leaves aim mode, the player stands, respawns his collision,
  // takes the camera under his node again and restarts his rig controller.
  void ResetOnRestore();
  // The items the player carries (medkits), within the tuning's carried-item count.
  void AddCarriedItem();
  // A line on the view's message list: the string table's text of `textId` (named by
  // the id when `idWhenFound`), else the fallback; nothing without either.
  void ShowTextMessage(uint32_t textId, const char* fallback, bool idWhenFound);
  // The drop sequence of the jump levels: done, and ended.
  bool IsDropSequenceDone() const { return m_dropSequenceDone; }
  bool IsDropSequenceEnded() const { return m_dropSequenceEnded; }
  void SetDropSequenceFlags(bool done, bool ended) {
    m_dropSequenceDone = done;
    m_dropSequenceEnded = ended;
  }
  // One of the four jump levels (the level loaded now).
  static bool IsJumpLevel();
  // Grenade cooking (PlayerGrenadeCooking.cpp): while the view's letterbox is open a
  // hand grenade held cooking stops cooking (the post-update checks every frame).
  void CheckForCookingGrenade();
  void StopCookingGrenade();
  // The simulated run (input/IInputPlayer.h): while active, the run counts down its
  // frames.
  using SimulatedRun = ::SimulatedRun;
  SimulatedRun& GetSimulatedRun() override { return m_simulatedRun; }
  // The mounted gun's controller values while the player mans one: X the pitch share
  // (pitch over 40 degrees), Z the yaw share (yaw over 60 degrees); 0 otherwise.
  void SetMMGControllerValues(float x, float z) {
    m_mmgControllerX = x;
    m_mmgControllerZ = z;
  }
  float GetMMGControllerX() const override { return m_mmgControllerX; }
  float GetMMGControllerZ() const override { return m_mmgControllerZ; }
  bool CurrentWeaponHasModifier(uint32_t id) const override;
  bool CurrentModelAttachingUpgrade(uint32_t id) const override;
  int CountCurrentModelSpecialReload() override;
  bool IsRallyModeActive() const override { return m_rallyMode.IsActive(); }
  // ---- damage feedback (PlayerDamage.cpp) ----
  // The feedback of a hit the state machine applied: the HUD's hit indicator, a camera
  // shake (not for explosions), a view kick, the weapon model's event, an impact sound
  // and the hit-this-frame mark. Nothing while dying, for the player's own hits, for
  // no damage, or for a team-mate's hit in a team game.
  void PlayDamage(const DamageEvent& event);
  // The indicator (0 to 7) of the HUD's ring for a hit travelling along `direction`
  // (world axes).
  static int GetHitIndicatorDirection(const CVector3& direction);

  // ---- pickups (PlayerPickups.cpp) ----
  // Pickups the player overlaps are seen once per physics update, at most five in
  // rotation, each taken when nothing lies between the player and it; what a pickup
  // kind gives, its message and sound are HandleHitPickup's.
  static constexpr int kPickupsPerPass = 5;
  static constexpr int kMaxOverlaps = 16;
  void OnCollision(const CCollision& collision) override;
  void HitPickup(CStaticObject* object);
  // True when the pickup is used up.
  virtual bool HandleHitPickup(CStaticObject* object, const PickupInfo& info, DumpObject* dump);
  void HandleSpecialObjectCollision();
  // A grenade the pass sees: nothing happens.
  void HitGrenade(CThrownBullet*) {}
  // The action button on a kick prompt: a grenade lying still (below 0.05 units a
  // frame) is kicked away along the player's heading, up at the tuning's angle.
  void HandleKickGrenadeCSA(const CSAEntry* entry);
  // The action button on a dropped weapon's swap prompt (PlayerDroppedWeapons.cpp):
  // not while sprinting or with a model in hand that is not free, nor for a prompt
  // whose owner is no longer a dropped item. The gun in hand, when it holds cartridges
  // and a second gun is carried, is emptied and (single player) left lying where the
  // taken weapon lay, with its cartridges; the taken weapon is switched to with the
  // cartridges it held, its clip filled; the dropped item goes.
  void HandleDroppedWeaponCSA(const CSAEntry* entry);
  int GetNumOverlappingPickups() const { return m_numPickupOverlaps; }
  int GetPickupRotationIndex() const { return m_pickupRotationIndex; }

  // ---- death, respawn and look-at (PlayerDeath.cpp) ----
  // Health reached 0: input stops, the weapon stops firing, the prompts go, a single
  // player's screen fades to dark red, and the view blends into the death view.
  virtual void StartDeathSequence();
  // Back at the assigned spawn point with full health, standing, first person.
  void Respawn() override;
  virtual bool ShouldDoRespawn() { return true; }
  virtual void PreRespawn();
  virtual void PostRespawn();
  const CVector3& GetDeathPosition() const { return m_deathPosition; }
  // The view turns towards a node (followed while it moves) or a point for `frames`.
  void StartLookAtTarget(SceneNode* node, float frames);
  void StartLookAtTarget(const CVector3& point, float frames);
  virtual void StopLookAtTarget() { m_lookAtTimeLeft = 0.0f; }
  float GetLookAtTime() const { return m_lookAtTimeLeft; }
  const CVector3& GetLookAtPoint() const { return m_lookAtPoint; }

  // A shell shock: type 0, 1 or 2 (stronger), strength 0 to 1 (player/Player/ShellShockManager.h).
  void ActivateShellShock(int type, float strength) override { m_shellShock.StartShellShock(type, strength); }
  ShellShockManager& GetShellShockManager() { return m_shellShock; }
  RallyModeManager& GetRallyModeManager() { return m_rallyMode; }
  const RallyModeManager& GetRallyModeManager() const { return m_rallyMode; }
  // Told after each rally-mode state request the manager considered; nothing here.
  virtual void DirtyRallyMode() {}
  const ShellShockManager& GetShellShockManager() const { return m_shellShock; }
  // While a static camera shows the view the controllers are not run, and explosions
  // neither push nor shell-shock the player. Switching it on takes the camera off the
  // player's node and lowers every weapon (the static-camera flag); switching it off
  // hangs the camera under the player again and raises them (PlayerViewLimits.cpp).
  void SetStaticCameraInUse(bool inUse, int index = -1) override;
  bool TriggerCurrentWeaponModelEvent(uint32_t event) override;
  void PlayArmsSpineAnimation(const char* name, int partition, int callerId, float blendSeconds) override;
  bool IsStaticCameraInUse() const override { return m_staticCameraInUse; }
  int GetStaticCameraIndex() const { return m_staticCameraIndex; }
  // While a static camera takes the controllers' input away: a multiplayer player's
  // controllers still read the communication-intent input (PlayerMP overrides it);
  // nothing in the base.
  virtual void UpdateCommIntent() {}
  // ---- rigs, mounted guns and in-context scenes ----
  // The rigs the player holds (ai/rigs/RigControllerPlayer.h): started at the game start,
  // following the player after each post-update, reset with the player.
  AI::RuntimeRig::RigControllerPlayer& GetRigController() override { return m_rigController; }
  // The mounted-gun point the player mans or is about to mount (null: none).
  void SetMMGPoint(AI::RuntimeRig::MMGPoint* point) { m_mmgPoint = point; }
  AI::RuntimeRig::MMGPoint* GetMMGPoint() const override { return m_mmgPoint; }
  // ---- mounted guns (PlayerMountedGun.cpp) ----
  // Not while dying, changing stance, already on a gun or holding a mounted gun's model.
  bool CanAttachToMMG() const override;
  // Only with the gun's model in hand, idle and free.
  bool CanDetachFromMMG() const override;
  // Mans the gun at the matrix: the player stands 0.75 behind it (at the ground and
  // within the point's height offsets above and below the gun), standing, with the gun's
  // model (10000 rounds, sighted) and its weapon; the view pitches from -15 to +17
  // degrees and turns within the point's range, and blends to the mounted-gun view
  // (0.45 s from a crouch, 0.65 s from prone, 1 s standing); event 6 hands the model
  // to the hands. The pre-mount weapon, angles and limits are kept.
  void AttachToMMG(uint32_t weaponDefinition, const CMatrix& gunMatrix, float upperOffset, float lowerOffset) override;
  // Leaves the gun of the point (when its model allows it, or forced): 1.5 behind the
  // point, the kept angles and limits back, the pre-mount weapon switched back (at
  // once when forced), the first-person view.
  void DetachFromMMG(bool force) override;
  // The gun's first-person model while the player mans it (and until the hands have
  // left it); null before the first mount.
  PlayerWeaponObject* GetMMGModel() const { return m_mmgModel.get(); }
  PlayerWeaponObject* GetPreMountWeapon() const { return m_preMountWeapon; }
  // Another model is taken in hand: the gun's model is forgotten and destroyed at the
  // frame's destructions. Returns it (null when there was none).
  PlayerWeaponObject* RetireMountedGunModel();
  // The weapon of the gun's model; null when there is none.
  CWeapon* GetMountedWeapon() const override;
  float GetMMGTurnMin() const { return m_mmgTurnRange[0]; }
  float GetMMGTurnMax() const { return m_mmgTurnRange[1]; }
  float GetMMGAttachValue(int index) const { return m_mmgAttachValues[index & 1]; }
  const CMatrix& GetMMGMatrix() const { return m_mmgMatrix; }
  // A request to stand at the place facing the heading (radians), kept until a rig
  // request is reset.
  void RequestAnchor(const CVector3& position, float heading, int policy, bool force) override;
  bool IsAnchorRequested() const { return m_anchorRequested; }
  const CVector3& GetAnchorPosition() const { return m_anchorPosition; }
  float GetAnchorHeading() const { return m_anchorHeading; }
  int GetAnchorPolicy() const { return m_anchorPolicy; }
  void ResetRigIsRequested() override { m_anchorRequested = false; }
  // The in-context scene of a rig point (control/PlayerICSController.h): made for the
  // point (replacing one the player has), the player put back on his collision and the
  // scene sent the start message.
  void CreatePICSController(AI::RuntimeRig::IRigInstance* rig, uint32_t startMessage,
                            const CinematicTools::PICSFlexProperties& properties,
                            CinematicTools::PlayerICSPoint* point) override;
  // The scene's controller while the player has one; the scene sets and forgets it.
  CinematicTools::PlayerICSController* GetPICSController() const { return m_picsController; }
  void SetPICSController(CinematicTools::PlayerICSController* controller) { m_picsController = controller; }
  void ForgetPICSController() { m_picsController = nullptr; }
  void DestroyPICSController();
  // A scene plays: a controller whose arms' animation has not ended.
  bool IsPICSPlaying() const;
  // The scene's frame step (frames in ticks) in place of the normal post-update.
  void PICSPostUpdate(float frames);
  // Set while a scene or a smart object holds the player on a rig.
  void SetAttachedToRig(bool attached) override { m_attachedToRig = attached; }
  bool IsAttachedToRig() const { return m_attachedToRig; }
  void SetHeading(float radians) override { SetYaw(radians); }

  // ---- first-person legs (PlayerLegsSetup.cpp) ----
  // The legs of the player's legs type, made when the parachute opens: they hang from
  // the player's node at its root and play the opening chute. Nothing while the player
  // has legs or without a legs record of the type.
  void SetupPlayerLegs();
  // After the landing (and when the player comes back from death): the legs are
  // detached and go with the frame's destructions.
  void DestroyPlayerLegs();
  PlayerLegs* GetLegs() const { return m_legs.Get(); }
  // The legs record, given by the player start with the weapons (0: none).
  uint32_t GetLegsType() const { return m_legsType; }
  void SetLegsType(uint32_t type) { m_legsType = type; }

  // ---- parachute drops (player/PlayerParachute.cpp) ----
  // One frame of steering under the open canopy (inputs -1 to 1): the planner's
  // drift and the player's own speeds move him, the stick turns the canopy and tilts
  // the body, the flare runs.
  void ProcessParachuteControls(float forward, float sideways, float turn, float pitch);
  // The canopy opens: the heading from the player's matrix, the steering at rest and
  // the canopy's phantom made.
  void OpenParachute();
  // The canopy's sphere phantom (the tuning's radius, filter 19, owned by the player)
  // added to the world and placed at the tuning's height above the player.
  void InitPhantomParachute();
  // On the ground: the view takes the canopy's heading and tilt, the phantom goes.
  void LandParachute();
  PlayerParachute& GetParachute() { return m_parachute; }
  const PlayerParachute& GetParachute() const { return m_parachute; }
  // The start the level placed the player at asks for a parachute drop: it begins
  // with the player's first update.
  bool IsParachuteDropPending() const { return m_parachuteDropPending; }
  // The end-of-level trigger fired: the player's pose relative to it, the level and
  // the pitch are kept for the next level's start (PlayerView's class record).
  void OnActivateEndLevelTrigger(const TriggerObject& trigger) override;

 protected:
  // The base aiming speeds (left-right, up-down) and the factor of one stance in both
  // per-stance tables.
  void SetAimingSpeeds(float leftRight, float upDown) {
    m_aimingSpeeds[0] = leftRight;
    m_aimingSpeeds[1] = upDown;
  }
  void SetAimingSpeedFactor(int stance, float factor) {
    m_aimingSpeedFactors[0][stance & 3] = factor;
    m_aimingSpeedFactors[1][stance & 3] = factor;
  }

 private:
  CVector3 MountedStandingPoint(const CMatrix& gun, float upper, float lower) const;
  void CreateMountedGunModel(uint32_t weaponDefinition);
  // Off the gun without moving (a reset, the player's end): the model, its weapon and
  // the point are forgotten.
  void ForgetMountedGun();
  void StepMovementState();
  void UpdateOverlapLists();
  // Pickup kinds 3 and 11 (PlayerAmmoPickups.cpp) and 4 (PlayerDroppedWeapons.cpp):
  // true when the pickup is used up.
  bool HitAmmoPickup(const CStaticObject* object, const PickupInfo& info, bool newContact);
  bool HitDroppedWeapon(CStaticObject* object, const PickupInfo& info, DumpObject* dump, bool newContact);
  void OfferWeaponSwap(CStaticObject* object, uint32_t weapon, BSObject* scriptObject, const PlayerWeaponObject* held);
  // Adds up to `count` cartridges to the model's weapon (within its maximum less a
  // clip); the number added.
  int GiveCartridges(PlayerWeaponObject& model, int count);
  // The one-or-n taken message of the model's cartridges (or grenades) and the sound.
  void ShowCartridgesTaken(const PlayerWeaponObject& model, int count);
  static void MergeOverlaps(WeakPtr<SceneNode, 8>* list, int& count, SceneNode* const* seen, int numSeen);
  void FocusPrompt();
  void StepInaction(float seconds);
  void SendMovementEvent(int state);
  // The begin-update's steps (PlayerUpdate.cpp).
  void StartPendingParachuteDrop();
  void RunControllers(float frames);
  void TurnAndMove();
  void StepStanceChange(float seconds);
  void UpdateFollowers(float frames);
  void RemovePhantomParachute();
  CWeapon* ScopeWeapon(WeaponModifier*& modifier);

  int m_playerIndex = 0;
  uint32_t m_flags = kInitialFlags;
  uint32_t m_previousFlags = kInitialFlags;
  float m_frameTime = 0.0f;
  int m_spawnPointIndex = -1;

  // Motion.
  float m_lookInput[2] = {0.0f, 0.0f};            // look, turn
  float m_previousLookPair[2] = {0.0f, 0.0f};
  bool m_animationDriven = false;
  int m_lastContextSound = -1;

  // Turning.
  float m_pitch = 0.0f;
  float m_yaw = 0.0f;
  float m_lookDelta = 0.0f;
  float m_lookSpeedArgument = 0.0f;
  float m_turnSpeedArgument = 0.0f;
  bool m_pitchLimitOn = true;
  float m_pitchLimitLow = -kDefaultPitchLimit;
  float m_pitchLimitHigh = kDefaultPitchLimit;
  bool m_yawLimitOn = false;
  float m_yawLimitLow = 0.0f;
  float m_yawLimitHigh = 0.0f;
  float m_laggedTurnSpeed = 0.0f;
  float m_laggedLookSpeed = 0.0f;
  float m_previousTurnInput = 0.0f;
  float m_previousLookInput = 0.0f;
  float m_aimingSpeeds[2] = {0.0f, 0.0f};  // left-right, up-down
  float m_aimingSpeedFactors[2][4] = {{1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}};

  // Stance and view.
  int m_stance = kStanceStanding;
  float m_stanceChangeTimer = 0.0f;  // seconds
  WeakPtr<SceneNode, 8> m_vehicle;
  bool m_seatedInVehicle = false;
  float m_hudTimer = 0.0f;

  // Movement state and animation blends.
  bool m_idle = true;
  int m_movementState = 0;
  int m_previousMovementState = 0;
  float m_idleTime = 0.0f;
  float m_movingTime = 0.0f;
  float m_inactionTime = 0.0f;
  float m_movementSpeedBlend = 0.0f;
  float m_headTurn[3] = {0.0f, 0.0f, 0.0f};  // value, minimum, maximum
  float m_headLook[3] = {0.0f, 0.0f, 0.0f};
  float m_hitReactionBlend = 0.0f;
  float m_spineMultiplier = 1.0f;
  float m_handsMultiplier = 1.0f;

  // Health as far as the update reads it.
  bool m_dying = false;
  bool m_staticView = false;
  bool m_staticViewLastFrame = false;
  float m_lookAtTimeLeft = 0.0f;

  CSAList m_prompts;
  int32_t m_focusedPromptId = 0;
  CSAEntry* m_focusedPrompt = nullptr;
  PlayerMovement m_movement{*this};
  CHearingVolume m_hearingVolume;
  PlayerExtension m_extension;
  PlayerView m_view{*this};
  ESM::CState* m_state = nullptr;
  TargetablePlayerObject m_targetable;
  TargetingSystemPlayer m_targeting;

  // Targeting and sticky aim.
  ShellShockManager m_shellShock;
  PlayerParachute m_parachute;
  bool m_parachuteDropPending = false;
  RallyModeManager m_rallyMode;
  bool m_staticCameraInUse = false;
  int m_staticCameraIndex = -1;
  SimulatedRun m_simulatedRun;
  float m_mmgControllerX = 0.0f;
  float m_mmgControllerZ = 0.0f;
  AI::RuntimeRig::RigControllerPlayer m_rigController;
  // Lets the level's trigger volumes see the player (the mounted gun's prompt area).
  ProximityTracker m_proximityTracker;
  const TriggerObject* m_spawnTrigger = nullptr;
  int m_medkitCount = 0;
  PlayerInventory m_inventory{*this};
  WeakPtr<PlayerArms, 12> m_arms;
  WeakPtr<PlayerLegs, 12> m_legs;
  uint32_t m_legsType = 0;
  PlayerHealth m_health{*this};
  PlayerAiming m_aiming{*this};
  // Health, damage feedback, sounds and death.
  uint32_t m_zoomSoundHandle = 0;
  uint32_t m_parachuteSoundHandle = 0;
  CVector3 m_footstepPosition{0.0f, 0.0f, 0.0f};
  CVector3 m_deathPosition{0.0f, 0.0f, 0.0f};
  WeakPtr<SceneNode, 8> m_lookAtNode;
  WeakPtr<SceneNode, 8> m_pickupOverlaps[kMaxOverlaps];
  int m_numPickupOverlaps = 0;
  WeakPtr<SceneNode, 8> m_thrownOverlaps[kMaxOverlaps];
  int m_numThrownOverlaps = 0;
  int m_pickupRotationIndex = 0;
  uint32_t m_cachedWeaponKey = 0;
  CVector3 m_lookAtPoint{0.0f, 0.0f, 0.0f};
  bool m_upgradeInProgress = false;
  uint32_t m_acquiredModifiers[kMaxAcquiredModifiers] = {};
  bool m_dropSequenceDone = false;
  bool m_dropSequenceEnded = false;
  AI::RuntimeRig::MMGPoint* m_mmgPoint = nullptr;
  std::unique_ptr<PlayerWeaponObject> m_mmgModel;
  PlayerWeaponObject* m_preMountWeapon = nullptr;
  // The view angles and limits kept while mounted.
  struct SavedLimit {
    bool on = false;
    float low = 0.0f;
    float high = 0.0f;
  };
  float m_savedPitch = 0.0f;
  float m_savedYaw = 0.0f;
  SavedLimit m_savedPitchLimit;
  SavedLimit m_savedYawLimit;
  float m_mmgTurnRange[2] = {};
  float m_mmgAttachValues[2] = {};
  CMatrix m_mmgMatrix{true};
  bool m_anchorRequested = false;
  CVector3 m_anchorPosition{0.0f, 0.0f, 0.0f};
  float m_anchorHeading = 0.0f;
  int m_anchorPolicy = 0;
  CinematicTools::PlayerICSController* m_picsController = nullptr;
  bool m_attachedToRig = false;
};
