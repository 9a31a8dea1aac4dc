#pragma once
// What a skinned render node asks of the character it draws: the least the character
// shadow needs. The character classes implement it.

#include "core/CVector3.h"

class SceneNode;

class ISkinnedRenderNodeHost {
 public:
  virtual ~ISkinnedRenderNodeHost() = default;
  // The character's world position.
  virtual CVector3 GetWorldPosition() const = 0;
  // The character's fade (0 to 1).
  virtual float FadeValue() const = 0;
  // Player weapon objects and the player's arms cast no shadow.
  virtual bool IsPlayerWeaponOrArms() const = 0;
  // The scene node of the animated object, or null.
  virtual SceneNode* AsAnimObject() = 0;
};
