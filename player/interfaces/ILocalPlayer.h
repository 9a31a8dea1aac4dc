#pragma once
// A local player as the level load and the tools that drive one see it: it is made by
// player/level/PlayerFactory.h, numbered, given its controllers, created at a player start,
// started with the game, reset at a restart, and held or walked by a viewer or a
// benchmark. Its scene node is the avatar the scene updates; the rest of the game asks
// it through its avatar context. A player's scene node answers this kind
// (SceneNodeCast<ILocalPlayer>).

#include <cstdint>

#include "scene/SceneNodeKind.h"

class IAvatarContext;
class IControlContext;
class IControlled;
class Player;
class SceneNode;

class ILocalPlayer {
 public:
  static constexpr SceneNodeKind kSceneNodeKind{"ILocalPlayer"};

  virtual ~ILocalPlayer() = default;
  // The player's scene node (what the scene's avatar list holds), its avatar context
  // and the entity its controllers drive.
  virtual SceneNode* GetAvatarNode() = 0;
  virtual IAvatarContext& GetAvatarContext() = 0;
  virtual IControlled& GetControlled() = 0;
  // The player's own class, for the level services that take one.
  virtual Player* AsPlayer() = 0;

  // The local player's index: its view, its port and its share of the screen.
  virtual void SetPlayerIndex(int index) = 0;
  // Adds a controller that drives the player; whether it was taken.
  virtual bool AddController(IControlContext* controller) = 0;
  // Field of view, the hearing volume, the event machine; the player start of index
  // spawnIndex (-1: the controller's index) places him.
  virtual void Init_Create(int controllerId, int spawnIndex) = 0;
  // The proxy at the player, the start event, and the camera hung under the player.
  virtual void Init_GameStart() = 0;
  // A level start or restart (mode) at the player start spawnIndex.
  virtual void Reset(int mode, uint32_t spawnIndex) = 0;

  // Holds the player where it is put (the world neither drops nor pushes it), or lets
  // the world move it again.
  virtual void SetPhysicsFrozen(bool frozen) = 0;
  // The movement and look input its controllers write before its update.
  virtual void SetMovementInput(float forward, float side, float up) = 0;
  virtual void SetLookInput(float look, float turn) = 0;
  // Fires the weapon in hand as the fire button does.
  virtual void ShootWeapon() = 0;
  // Where the view stands: heading and pitch in radians, and its field of view over
  // the unzoomed one.
  virtual void GetLookView(float* yaw, float* pitch, float* fieldOfViewShare) const = 0;
};
