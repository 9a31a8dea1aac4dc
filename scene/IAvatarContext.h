#pragma once
// The face of a player's avatar that the rest of the game asks about: its camera,
// whose player index identifies the avatar's view, its weapons and aim, its reactions,
// the prompts it is offered and the vehicle seat it takes. Avatars are scene nodes that
// answer this kind (SceneNodeCast<IAvatarContext>); each answer below is the one an avatar gives when its class
// does not say otherwise. The folders that ask more of a player own the interface they
// ask through: the rig a player rides is handed out here; the others are kinds of their
// own that the player's node answers.

#include <cstdint>

#include "scene/SceneNodeKind.h"

class CCamera;
class CMatrix;
class CSAEntry;
class CSprite;
class CVector3;
class CVehicle;
class CWeapon;
class DamageEvent;
class Player;
class SceneNode;
class TriggerObject;
namespace AI::RuntimeRig {
class IRigRider;
}

class IAvatarContext {
 public:
  // The scene node of a player answers this kind (scene/SceneNodeKind.h).
  static constexpr SceneNodeKind kSceneNodeKind{"IAvatarContext"};
  // IsEnabled flags.
  static constexpr uint32_t kPhysicsFrozenFlag = 0x10u;      // the player's own movement is stopped
  static constexpr uint32_t kAttachmentFlags = 0x300u;       // the two attachment bits, set while free
  static constexpr uint32_t kParachutingFlag = 0x400u;       // the player hangs under a parachute
  static constexpr uint32_t kLockedFlag = 0x800u;            // the player is locked in place
  static constexpr uint32_t kTurningLockedFlag = 0x1000u;    // the player cannot turn
  static constexpr uint32_t kMountedGunFlag = 0x2000u;  // the player mans a mounted gun
  static constexpr uint32_t kShootingBlockedFlag = 0x80000u; // the player cannot shoot
  static constexpr uint32_t kSprintingFlag = 0x100000u;      // the player sprints
  static constexpr uint32_t kAimingFlag = 0x02000000u;  // the player aims down the sights
  static constexpr uint32_t kInVehicleFlag = 0x08000000u;  // the player sits in a vehicle

  virtual ~IAvatarContext() = default;
  // The avatar's camera; null while it has none.
  virtual CCamera* GetCamera() const { return nullptr; }
  // The avatar's own scene node (its velocity, event receiver); null while it has none.
  virtual SceneNode* GetAvatarNode() { return nullptr; }
  // The avatar's health; 0 or less is dead.
  virtual float GetHealth() const { return 0.0f; }
  // The health the avatar has when whole.
  virtual float GetHealthMax() const { return 0.0f; }
  // Adds `change` to the health as the hit `event` deals it; whether the health
  // changed.
  virtual bool ModifyHealth(float, const DamageEvent&) { return false; }
  // Adds the change to the health without a damage event (a script's kill or heal).
  virtual bool ModifyHealth(float) { return false; }
  // On: health stays at or above the fraction of the maximum for `frames` (0: until
  // switched off). Off: the floor goes.
  virtual void SetInvincibility(bool, float, float) {}
  // The avatar's side: 1 Allied, 2 Axis.
  virtual int GetTeamEnum() const { return 1; }
  // The avatar's nation (1 British, 2 Russian, 3 German; any other value American).
  virtual int32_t GetNationality() const { return 0; }
  // The player start chosen for the avatar: an index of the level's trigger table (-1:
  // none).
  virtual void SetSpawnPointIndex(int) {}
  virtual int GetSpawnPointIndex() const { return -1; }
  // Places the avatar at a player start as the level's start does.
  virtual void SetSpawnTMLocalToWorld(const TriggerObject&) {}
  // The player of the avatar, or null (for player/ and the game's start-up).
  virtual Player* AsPlayer() { return nullptr; }
  virtual const Player* AsPlayer() const { return nullptr; }
  // Whether the avatar is a local player's, and whether that player is a multiplayer
  // player.
  virtual bool IsPlayer() const { return false; }
  virtual bool IsMultiplayerPlayer() const { return false; }
  virtual int GetPlayerIndex() const { return 0; }
  // The player is dying (his death has begun); false for other avatars.
  virtual bool IsDying() const { return false; }
  // The time a level's timer shows on the player's HUD, in seconds (0: none).
  virtual void SetHudTimer(float) {}
  virtual float GetHudTimer() const { return 0.0f; }
  // The level's end-of-level trigger fired: the player keeps his pose relative to it
  // for the next level's start.
  virtual void OnActivateEndLevelTrigger(const TriggerObject&) {}
  // Whether any of the given state flags is set.
  virtual bool IsEnabled(uint32_t) const { return false; }
  // The world weapon the avatar holds, and its primary weapon; null for none.
  virtual CWeapon* GetCurrentWeapon() const { return nullptr; }
  virtual CWeapon* GetPrimaryWeapon() const { return nullptr; }
  // The avatar's secondary weapon; null for none.
  virtual CWeapon* GetSecondaryWeapon() const { return nullptr; }
  // The spread of the avatar's aim, radians per unit of a weapon's spread factor.
  virtual float GetAccuracy() const { return 0.0f; }
  // Starts reloading the current weapon.
  virtual void ReloadWeapon() {}
  // An explosion at position reached the avatar along direction (unit), with blast
  // radius and the distance relative to it.
  virtual void ReactToExplosion(const CVector3&, const CVector3&, float, float) {}
  // The grenade the avatar carries; null when it has none.
  virtual CWeapon* GetGrenadeWeapon() const { return nullptr; }
  // Back to life at the avatar's spawn point.
  virtual void Respawn() {}
  // Whether a static camera shows the avatar's view (blasts then do not shake it).
  virtual bool IsStaticCameraInUse() const { return false; }
  // The view a script puts the avatar in that only looks about, blended or at once.
  static constexpr int kViewLockedFreeLook = 7;
  virtual void SetViewMode(int, bool) {}
  // A static camera (its index) shows the avatar's view, or no longer (-1).
  virtual void SetStaticCameraInUse(bool, int) {}
  // The weapon model in the avatar's hands hears the script event (no data); false
  // when the avatar holds none.
  virtual bool TriggerCurrentWeaponModelEvent(uint32_t) { return false; }
  // The avatar's first-person arms play the named spine animation on the partition
  // (caller id, blend time in seconds); nothing for an avatar without arms.
  virtual void PlayArmsSpineAnimation(const char*, int, int, float) {}
  // A blast's push on the avatar's aim, and the shell shock it gives (type, strength).
  virtual void ExplosionForce(float) {}
  virtual void ActivateShellShock(int, float) {}
  // How squarely the avatar's view faces the node (the cosine of the angle off the view
  // direction) and the node's squared distance from the view; both left as they are
  // by an avatar without a view.
  virtual void SceneNodeVisibility(const SceneNode&, float&, float&) const {}
  // The name CRC of the weapon the player holds (0 for none).
  virtual uint32_t GetCurrentPlayerWeaponNameCrc() const { return 0; }
  // Uses up the rally mode's one-shot kill; false when the avatar has none.
  virtual bool TakeOneShotKill() { return false; }
  // Starts the wait before health comes back again (a hit, a friend's fire).
  virtual void ResetHealthRegenerateDelay() {}
  // The avatar's third-person body fades while the viewer (another player's avatar
  // node, null for none) stands inside it.
  virtual void ComputePenetrationFading(const SceneNode*) {}
  // The scope picture the avatar's view is covered with; null for none.
  virtual const void* GetScopeTexture() const { return nullptr; }
  // The multiplayer player's name; empty for any other avatar.
  virtual const char* GetMultiplayerName() const { return ""; }

  // ---- the animation of the player's third-person body ----
  struct AnimationBlends {
    float movementSpeed = 0.0f;
    float headTurn = 0.0f;
    float headLook = 0.0f;
    float strafe = 0.0f;
    float turnSpeed = 0.0f;
    float lookSpeed = 0.0f;
    float hitReaction = 0.0f;
  };
  // The blends the body's animation reads this frame; false (blends untouched) for an
  // avatar without them. Not const: the movement speed's playback rates are brought up
  // to date first.
  virtual bool GetAnimationBlends(AnimationBlends&) { return false; }
  // The mounted gun's controller values while the avatar mans one (X the pitch share, Z
  // the yaw share); 0 otherwise.
  virtual float GetMMGControllerX() const { return 0.0f; }
  virtual float GetMMGControllerZ() const { return 0.0f; }
  // What the animation scripts of the player's parts ask of his current first-person
  // weapon model: its weapon carries the modifier with the id; the id is the upgrade
  // being attached to it; its special-reload counter modulo 2 with its sign, counted up
  // by one. False and 0 without a current model.
  virtual bool CurrentWeaponHasModifier(uint32_t /*id*/) const { return false; }
  virtual bool CurrentModelAttachingUpgrade(uint32_t /*id*/) const { return false; }
  virtual int CountCurrentModelSpecialReload() { return 0; }
  // The avatar's rally mode is active.
  virtual bool IsRallyModeActive() const { return false; }

  // ---- prompts and state flags ----
  // Offers the prompt (one of the same id is replaced); false when not taken.
  virtual bool AddCSA(const CSAEntry&) { return false; }
  virtual bool RemoveCSA(int32_t) { return false; }
  // Sets and clears IsEnabled flags.
  virtual void Enable(uint32_t) {}
  virtual void Disable(uint32_t) {}

  // ---- weapons placed objects hand over ----
  // Gives the weapon of the definition id with the rounds and takes it in hand; when
  // two guns are carried, the one it replaces is dropped at the avatar.
  virtual void EquipGivenWeapon(uint32_t /*definitionCrc*/, int /*rounds*/) {}
  // Whether the avatar carries a model of the weapon and has it in hand.
  virtual bool HasWeaponInHand(uint32_t /*definitionCrc*/) const { return false; }
  // Takes the weapon in hand: the carried model of it, else a new one with the rounds.
  virtual void SwitchToWeapon(uint32_t /*definitionCrc*/, int /*rounds*/) {}

  // ---- a vehicle seat ----
  // Whether the weapon in hand is idle (a seat is taken only then).
  virtual bool IsCurrentWeaponIdle() const { return true; }
  // Whether the current weapon is put away out of sight, as a seat leaves it: it is
  // then never idle, and nothing it does can be cut short.
  virtual bool IsCurrentWeaponPutAway() const { return false; }
  // Seated as the vehicle's driver: the weapon hidden and lowered, the vehicle view,
  // the camera off the avatar. Left: the weapon shown and raised, the first-person view
  // and camera back, the heading turned by the angle between it and the vehicle's.
  virtual void EnterVehicle(CVehicle&) {}
  virtual void LeaveVehicle(const CMatrix&) {}
  // The avatar was moved by something other than its own walk (its physics proxy
  // follows).
  virtual void PlayerTeleported() {}
  // The matrix the head's view hangs on.
  virtual void SetHeadHook(const CMatrix&) {}
  // Gives an avatar with no controller the default controller of its port.
  virtual void AddDefaultController() {}

  // ---- what other folders ask through interfaces of their own ----
  virtual AI::RuntimeRig::IRigRider* AsRigRider() { return nullptr; }

  // ---- what the avatar carries for the multiplayer mode objects ----
  // The pickup kinds of the things carried: a flag of the single-flag modes (7), the
  // bomb (8), the flags of the two sides (9, 10), a scavenger-hunt item (12).
  static constexpr int32_t kPowerupSingleFlag = 7;
  static constexpr int32_t kPowerupBomb = 8;
  static constexpr int32_t kPowerupAlliedFlag = 9;
  static constexpr int32_t kPowerupAxisFlag = 10;
  static constexpr int32_t kPowerupScavengerItem = 12;
  // An avatar of no multiplayer mode carries nothing.
  virtual bool HasBomb() const { return false; }
  virtual void SetHasBomb(bool) {}
  virtual bool CTFHasFlag() const { return false; }
  virtual void SetCTFHasFlag(bool) {}
  virtual int32_t GetCTFFlagType() const { return kPowerupSingleFlag; }
  virtual void SetCTFFlagType(int32_t) {}
  // Whether the player stands on the king-of-the-hill mode's hill.
  virtual void SetKOTHOnHill(bool) {}
  virtual bool KOTHOnHill() const { return false; }
  // The compass bead of the place a carried flag is to be brought to.
  virtual void SetCTFDropZoneInfo(int32_t, const CVector3&) {}
  // The scavenger-hunt item carried (-1: none).
  virtual bool ScavengerHuntHasPickup() const { return false; }
  virtual void SetScavengerHuntPickup(int32_t) {}
  virtual int32_t GetScavengerHuntPickup() const { return -1; }
  // The scavenger hunt's time at the home point, in ticks, and whether the avatar is in it.
  virtual float GetHomePointTimer() const { return 0.0f; }
  virtual void SetHomePointTimer(float) {}
  virtual void ResetHomePointTimer() {}
  virtual void SetScavengerHuntInHomePoint(bool) {}
  virtual bool GetScavengerHuntInHomePoint() const { return false; }
  // The multiplayer class (-1: none).
  virtual int32_t GetCurrentMPClass() const { return -1; }

  // ---- what a local player's heads-up display reads ----
  // The medical kits carried.
  virtual int32_t GetMedicalKitCount() const { return 0; }
  // The stance (the player's stance index; 3 is dead).
  virtual int32_t GetStanceIndex() const { return 0; }
  // The sprint points, 0 to 100; -1 for an avatar that does not sprint.
  virtual float GetSprintPoints() const { return -1.0f; }
  // The prompt the player is offered now; null for none.
  virtual const CSAEntry* GetShownPrompt() const { return nullptr; }
  // What lies under the cross-hair, with its offset from the aim line (squared) and its
  // distance along it; null for nothing.
  virtual SceneNode* GetCrossHairAim(float& offset, float& distance) const {
    offset = distance = 0.0f;
    return nullptr;
  }
  // The full-view overlay of the weapon in hand while it shows (a scope aimed
  // through); null otherwise. The display tells the weapon whether it drew it.
  virtual CSprite* GetWeaponOverlay() const { return nullptr; }
  virtual void SetWeaponOverlayDrawn(bool) {}
};

// The avatar context of a node that is a local player's avatar; null for any other
// node (and for null).
IAvatarContext* PlayerContextOf(SceneNode* node);
const IAvatarContext* PlayerContextOf(const SceneNode* node);
// The same for a multiplayer player's avatar only.
IAvatarContext* MultiplayerPlayerContextOf(SceneNode* node);
// The scene's first avatar (in slot order, below the scene's avatar count) that is a
// local player's; null when there is none.
SceneNode* FirstPlayerAvatar();
