#pragma once
// A local player's avatar. The level load makes one per local player (PlayerSP in
// single player, PlayerMP in multiplayer), numbers it and adds it to the scene.
//
// An avatar holds its index and controller, and sees the level through the scene's
// camera of its index: the game start hangs that camera on the avatar at the standing
// eye height, looking along the avatar's front, so the view starts where the avatar
// stands. Its rig controller keeps soldiers out of the cover it stands in. The avatar has no body, movement or weapon (null): its set-up and reset
// steps have nothing to do. It is its own avatar context (IAvatarContext), with that
// interface's answers where it has nothing of its own.

#include <cstdint>

#include "ai/RigControllerPlayer.h"
#include "core/CMatrix.h"
#include "core/ClassAllocation.h"
#include "player/IAvatarContext.h"
#include "player/RallyModeManager.h"
#include "player/TargetablePlayerObject.h"
#include "scene/CollisionGroups.h"
#include "scene/SceneNode.h"

class BSObject;
class CCamera;
class CPlayerController;
class CWeapon;
class PlayerWeapon;
class PlayerICSController;

namespace AI::RuntimeRig {
class MMGPoint;
}
namespace CinematicTools {
class PlayerICSPoint;
struct PICSFlexProperties;
}

class Player : public SceneNode, public IAvatarContext {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  Player() { m_targetable.SetOwner(*this); }
  // The scene destroys its avatars at level end.
  void Destroy() override { delete this; }
  Player* AsPlayer() override { return this; }
  const Player* AsPlayer() const override { return this; }
  IAvatarContext* AsAvatarContext() override { return this; }
  const IAvatarContext* AsAvatarContext() const override { return this; }
  SceneNode* GetAvatarNode() override { return this; }
  bool CanHandleDamage() const override { return true; }
  // The player's side: what the player's bullets are told apart by and what the other
  // side's bullets strike.
  uint32_t GetCollisionId() const override { return CLSN_ID_PLAYER; }

  void SetPlayerIndex(int index) { m_playerIndex = index; }
  int GetPlayerIndex() const override { return m_playerIndex; }
  void SetController(CPlayerController* controller) { m_controller = controller; }
  CPlayerController* GetController() const { return m_controller; }

  // The eye above the avatar's position when standing.
  static constexpr float kStandingEyeHeight = 1.35f;

  void Init_Create(int flags);
  // The avatar's camera, if any, is attached to it (AttachCamera), and its rig
  // controller starts: the player's rig stands where the player does.
  void Init_GameStart();
  // After the scene's physics step: the player's rig follows the player.
  void PostUpdate(float dt) override;
  // The rigs the player holds (ai/RigControllerPlayer.h).
  AI::RuntimeRig::RigControllerPlayer& GetRigController() { return m_rigController; }
  // The scene's camera of this avatar's index; null when there is none.
  CCamera* GetCamera() const override;
  // Hangs the camera under the avatar at the standing eye height (queued while the
  // scene is locked).
  void AttachCamera(CCamera& camera);
  // The flag word (IAvatarContext's flags, such as kMountedGunFlag): Enable sets the
  // bits of the mask, Disable clears them, IsEnabled is true when any is set.
  void Enable(uint32_t mask) { m_flags |= mask; }
  void Disable(uint32_t mask) { m_flags &= ~mask; }
  bool IsEnabled(uint32_t mask) const override { return (m_flags & mask) != 0; }
  // How the player sees the level (0 to 9; 7 is the locked free look, steered with the
  // stick) and how it stands (0 prone, 1 crouching, 2 standing, 3 dead).
  static constexpr int kViewLockedFreeLook = 7;
  static constexpr int kStanceDead = 3;
  int GetViewMode() const { return m_viewMode; }
  void SetViewMode(int mode) { m_viewMode = mode; }
  int GetStance() const { return m_stance; }
  void SetStance(int stance) { m_stance = stance; }
  // A turn limit switched on stops a quick turn from turning.
  bool IsTurnLimitOn() const { return m_turnLimit; }
  void SetTurnLimit(bool on) { m_turnLimit = on; }
  // The simulated run: while active, the run counts down its frames.
  struct SimulatedRun {
    bool active = false;
    int32_t frames = 0;
    int16_t motionType = 2;
  };
  SimulatedRun& GetSimulatedRun() { return m_simulatedRun; }
  // The mounted gun's controller values while the player mans one: X the pitch share
  // (pitch over 40 degrees), Z the yaw share (yaw over 60 degrees); 0 otherwise. The
  // player's turn and look write them.
  void SetMMGControllerValues(float x, float z) {
    m_mmgControllerX = x;
    m_mmgControllerZ = z;
  }
  float GetMMGControllerX() const { return m_mmgControllerX; }
  float GetMMGControllerZ() const { return m_mmgControllerZ; }
  // The eye of the view: the camera's position, else the standing eye height above
  // the avatar.
  CVector3 GetEyePosition() const;
  // What the AI sees and aims at.
  TargetableObject* GetTargetableObject() override { return &m_targetable; }
  const TargetableObject* GetTargetableObject() const override { return &m_targetable; }
  // A restart: mode 1, at a spawn or save point. The player's rigs are unlocked.
  void Reset(int mode, uint32_t savePoint);
  // How visible the node is to this player (0.0: not visible, 1.0: in view) and its
  // distance from the player's eye (its camera, else the standing eye height). A node
  // counts as in view when it lies ahead of the eye along the avatar's front.
  void SceneNodeVisibility(const SceneNode& node, float& visibility, float& distance) const;
  // The current weapon, or null.
  PlayerWeapon* GetCurrentPlayerWeapon() const { return nullptr; }
  // The grenade's weapon model, or null.
  PlayerWeapon* GetGrenadePlayerWeapon() const { return nullptr; }
  // The weapon-name CRC of the current weapon, which the kill statistics read; 0
  // while the player holds none.
  uint32_t GetCurrentPlayerWeaponNameCrc() const { return 0; }
  // The scope texture of the current weapon when it is a scoped one; null otherwise.
  const void* GetScopeTexture() const { return nullptr; }

  // An explosion's push on the player, by the distance relative to the blast radius;
  // the last one is kept.
  void ExplosionForce(float relativeDistance) { m_explosionForce = relativeDistance; }
  float GetExplosionForce() const { return m_explosionForce; }
  // Starts a shell-shock effect: type 0, 1 or 2 (stronger), intensity 0 to 1. The view
  // has no shell-shock effect to play: the last type and intensity are kept.
  void ActivateShellShock(int type, float intensity) {
    m_shellShockType = type;
    m_shellShockIntensity = intensity;
  }
  int GetShellShockType() const { return m_shellShockType; }
  float GetShellShockIntensity() const { return m_shellShockIntensity; }
  // While the static camera is in use explosions neither push nor shell-shock the player.
  void SetStaticCameraInUse(bool inUse) { m_staticCameraInUse = inUse; }
  bool IsStaticCameraInUse() const { return m_staticCameraInUse; }

  // ---- Prompts ----
  // A context-sensitive action offered to the player (a mount prompt, say): the one
  // with the lowest priority value shows.
  struct CSAEntry {
    uint32_t id = 0;
    int32_t priority = 0;
    int32_t promptType = 0;
    uint32_t icon = 0;
    uint32_t text = 0;  // string-table entry
    bool secondFlag = false;
    CVector3 position{0.0f, 0.0f, 0.0f};
    CVector3 facing{0.0f, 1.0f, 0.0f};
    float coneCosine = 1.0f;
    BSObject* scriptObject = nullptr;
    SceneNode* owner = nullptr;
  };
  static constexpr int kMaxCSA = 8;
  // Adds the entry, replacing one with its id; false when the list is full.
  bool AddCSA(const CSAEntry& entry);
  void RemoveCSA(uint32_t id);
  int GetNumCSA() const { return m_numCSA; }
  // The entry with the id; null for none.
  const CSAEntry* FindCSA(uint32_t id) const;
  // The entry that shows (lowest priority value, the earliest among equals); null for none.
  const CSAEntry* GetActiveCSA() const;

  // ---- Mounted guns ----
  // The mounted-gun point the player mans or is about to mount (null: none).
  void SetMMGPoint(AI::RuntimeRig::MMGPoint* point) { m_mmgPoint = point; }
  AI::RuntimeRig::MMGPoint* GetMMGPoint() const { return m_mmgPoint; }
  bool CanAttachToMMG() const { return !IsEnabled(kMountedGunFlag); }
  bool CanDetachFromMMG() const { return IsEnabled(kMountedGunFlag); }
  // Mans the gun of the current point: the mounted-gun flag is set, the weapon (when it
  // has properties) becomes the mounted weapon, and the horizontal turn range runs from
  // minus the point's negative limit to its positive limit (radians). The matrix and
  // the two attach values are kept.
  void AttachToMMG(uint32_t weaponId, const CMatrix& matrix, float attachValue0, float attachValue1);
  // Leaves the gun: the flag is cleared and the mounted weapon goes.
  void DetachFromMMG(bool immediate);
  CWeapon* GetMountedWeapon() const { return m_mountedWeapon.Get(); }
  uint32_t GetMountedWeaponId() const { return m_mountedWeaponId; }
  float GetMMGTurnMin() const { return m_mmgTurnRange[0]; }
  float GetMMGTurnMax() const { return m_mmgTurnRange[1]; }
  float GetMMGAttachValue(int index) const { return m_mmgAttachValues[index & 1]; }
  const CMatrix& GetMMGMatrix() const { return m_mmgMatrix; }
  // A request to stand at the place facing the heading (radians), kept until a rig
  // request is reset.
  void RequestAnchor(const CVector3& position, float heading, int policy, bool force);
  bool IsAnchorRequested() const { return m_anchorRequested; }
  const CVector3& GetAnchorPosition() const { return m_anchorPosition; }
  float GetAnchorHeading() const { return m_anchorHeading; }
  int GetAnchorPolicy() const { return m_anchorPolicy; }
  void ResetRigIsRequested() { m_anchorRequested = false; }

  // ---- In-context scenes ----
  // Makes the player's in-context-scene controller for the point (replacing one the
  // player has).
  void CreatePICSController(AI::RuntimeRig::IRigInstance* rig, uint32_t animation,
                            const CinematicTools::PICSFlexProperties& properties,
                            CinematicTools::PlayerICSPoint* point);
  PlayerICSController* GetPICSController() const { return m_picsController; }
  void DestroyPICSController();
  // Set while a scene or a smart object holds the player on a rig.
  void SetAttachedToRig(bool attached) { m_attachedToRig = attached; }
  bool IsAttachedToRig() const { return m_attachedToRig; }
  ~Player() override;

  // In-context scenes of the player (cut-ins during play): a restart and the level's
  // end take every avatar's controller away.
  static void PICSCleanup();
  static void PICSShutdown();

 private:
  int m_playerIndex = 0;
  CPlayerController* m_controller = nullptr;
  float m_explosionForce = 0.0f;
  int m_shellShockType = -1;  // -1: no shell shock received
  float m_shellShockIntensity = 0.0f;
  bool m_staticCameraInUse = false;
  TargetablePlayerObject m_targetable;
  uint32_t m_flags = 0;
  int m_viewMode = 0;
  int m_stance = 2;
  bool m_turnLimit = false;
  SimulatedRun m_simulatedRun;
  float m_mmgControllerX = 0.0f;
  float m_mmgControllerZ = 0.0f;
  AI::RuntimeRig::RigControllerPlayer m_rigController;
  CSAEntry m_csa[kMaxCSA];
  int m_numCSA = 0;
  AI::RuntimeRig::MMGPoint* m_mmgPoint = nullptr;
  WeakPtr<CWeapon, 12> m_mountedWeapon;
  uint32_t m_mountedWeaponId = 0;
  float m_mmgTurnRange[2] = {};
  float m_mmgAttachValues[2] = {};
  CMatrix m_mmgMatrix{true};
  bool m_anchorRequested = false;
  CVector3 m_anchorPosition{0.0f, 0.0f, 0.0f};
  float m_anchorHeading = 0.0f;
  int m_anchorPolicy = 0;
  PlayerICSController* m_picsController = nullptr;
  bool m_attachedToRig = false;
};

class PlayerSP : public Player {
  CORE_CLASS_ALLOCATION(0x400)
};

class PlayerMP : public Player {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  PlayerMP* AsPlayerMP() override { return this; }
  const PlayerMP* AsPlayerMP() const override { return this; }
  // The player's side in the match settings plus one: 1 Allied, 2 Axis.
  int GetTeamEnum() const override;
  RallyModeManager& GetRallyModeManager() { return m_rallyMode; }

  // Fades this avatar when it intersects the viewer's camera; with no body there is
  // nothing to fade.
  void ComputePenetrationFading(Player* viewer);

 private:
  RallyModeManager m_rallyMode;
};
