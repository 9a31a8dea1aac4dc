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
#include "core/ClassAllocation.h"
#include "player/IAvatarContext.h"
#include "player/RallyModeManager.h"
#include "player/TargetablePlayerObject.h"
#include "render/SceneNode.h"

class CCamera;
class CPlayerController;
class PlayerWeapon;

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

  // In-context scenes of the player (cut-ins during play).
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
  float m_mmgControllerX = 0.0f;
  float m_mmgControllerZ = 0.0f;
  AI::RuntimeRig::RigControllerPlayer m_rigController;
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
