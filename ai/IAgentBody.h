#pragma once
// What a soldier's agent, its death and its view as a target ask of the body the agent
// drives. The soldier object implements it (objects/CSoldierObject.h) and answers
// SceneNode::AsAgentBody with it, so the AI reaches the soldier without knowing him.
// Main thread only.

#include <cstdint>

class SceneNode;
class SoldierAI;
class SoldierAnimationController;
namespace ORVO::Character {
class Skeleton;
}

class IAgentBody {
 public:
  virtual ~IAgentBody() = default;
  // The body's scene node and the agent that drives it.
  virtual SceneNode& GetBodyNode() = 0;
  virtual const SceneNode& GetBodyNode() const = 0;
  virtual const SoldierAI& GetAgent() const = 0;
  // The skeleton in the body's current pose (model space).
  virtual const ORVO::Character::Skeleton& GetPoseSkeleton() const = 0;
  virtual SoldierAnimationController& GetAnimationController() = 0;
  virtual const SoldierAnimationController& GetAnimationController() const = 0;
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
};
