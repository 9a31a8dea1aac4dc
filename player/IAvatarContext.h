#pragma once
// The face of a player's avatar that the rest of the game asks about: its camera,
// whose player index identifies the avatar's view. Avatars are scene nodes that answer
// AsAvatarContext.

class CCamera;
class CWeapon;
class SceneNode;

class IAvatarContext {
 public:
  virtual ~IAvatarContext() = default;
  // The avatar's camera; null while it has none.
  virtual CCamera* GetCamera() const { return nullptr; }
  // The avatar's own scene node (its velocity, event receiver); null while it has none.
  virtual SceneNode* GetAvatarNode() { return nullptr; }
  // The avatar's health; 0 or less is dead.
  virtual float GetHealth() const { return 0.0f; }
  // The avatar's side: 1 Allied, 2 Axis.
  virtual int GetTeamEnum() const { return 1; }
  // The grenade the avatar carries; null when it has none.
  virtual CWeapon* GetGrenadeWeapon() const { return nullptr; }
};
