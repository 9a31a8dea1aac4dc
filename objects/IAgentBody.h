#pragma once
// What a soldier's agent, its death and its view as a target ask of the body the agent
// drives. The soldier object implements it (objects/CSoldierObject.h) and answers this
// kind with it (SceneNodeCast<IAgentBody>), so the AI reaches the soldier without
// knowing him.
// Main thread only.

#include <cstdint>

#include "scene/SceneNodeKind.h"

class CVector3;
class HeadLip;
class SceneNode;
class SoldierAI;
class SoldierAnimationController;
namespace ORVO::Character {
class Skeleton;
}

class IAgentBody {
 public:
  // The scene node that is a soldier's body answers this kind (scene/SceneNodeKind.h).
  static constexpr SceneNodeKind kSceneNodeKind{"IAgentBody"};
  virtual ~IAgentBody() = default;
  // The body's scene node and the agent that drives it.
  virtual SceneNode& GetBodyNode() = 0;
  virtual const SceneNode& GetBodyNode() const = 0;
  virtual const SoldierAI& GetAgent() const = 0;
  // The skeleton in the body's current pose (model space).
  virtual const ORVO::Character::Skeleton& GetPoseSkeleton() const = 0;
  virtual SoldierAnimationController& GetAnimationController() = 0;
  virtual const SoldierAnimationController& GetAnimationController() const = 0;
  // Whether the body hangs from its parachute (its descent places it, not its steps).
  virtual bool IsParachuting() const = 0;
  // A dying body may become a ragdoll (only at full AI detail).
  virtual bool IsRagDollEnabled() const = 0;
  virtual void EnableRagDoll() = 0;
  // The body's AI voice (a name CRC); 0 for none.
  virtual uint32_t GetVoiceType() const = 0;
  // The death fade: the body fades out over the seconds and leaves the compass; once
  // the fade is over it casts no shadow.
  virtual void FadeOut(float seconds) = 0;
  virtual void RemoveCompassBead() = 0;
  virtual void HideShadow() = 0;
  // The body's speaking head: its lip-sync filter (with the look-at source of a scene
  // he plays) and the voice's jaw opening (0 closed, 1 full).
  virtual HeadLip& GetLipSyncFilterDef() = 0;
  virtual void SetJawValue(float jaw) = 0;
  // A mounted gun: the body takes a gun of the weapon type (0: the gun his mounted-gun
  // slot holds) into that slot, holds it at the joint by the grip (an attach point id
  // of the gun's mesh) and fires it along the facing (a unit vector on the ground
  // plane). Dismounting, he fires his primary weapon from his hand again and the gun
  // leaves the joint and the slot.
  virtual void MountGun(uint32_t weaponType, const char* joint, uint32_t grip, const CVector3& facing) = 0;
  virtual void DismountGun(const char* joint) = 0;
};
