#pragma once
// What a soldier asks of the parachute he comes down on: a smart object of the level's
// parachute type, which answers this kind (SceneNodeCast<ISoldierParachute>; the smart
// object, vehicles/SmartObjectInstance.h, implements it). The soldier makes and finds
// his parachute through the objects' steps (objects/ObjectSteps.h). Main thread only.

#include <cstdint>

#include "scene/SceneNodeKind.h"

class IEvent;

class ISoldierParachute {
 public:
  static constexpr SceneNodeKind kSceneNodeKind{"ISoldierParachute"};

  // Puts a parachute just made into play as the type it was made of.
  virtual void InitializeParachute(uint32_t type) = 0;
  // Its state is stored with its soldier's, not on its own.
  virtual void LeaveCheckpoints() = 0;
  // The events the soldier sends it (the opening).
  virtual bool HandleEventOrMessage(IEvent& event) = 0;
  virtual void FadeIn(float time, float delay) = 0;
  virtual void FadeOut(float time, float delay) = 0;
  // Whether its current state has the physics kit move it.
  virtual bool IsControlledByPhysics() const = 0;
  // Its values in the checkpoint record being written or read.
  virtual void Serialize() = 0;
  virtual void Deserialize() = 0;

 protected:
  ~ISoldierParachute() = default;
};
