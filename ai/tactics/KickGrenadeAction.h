#pragma once
// The action that sends a grenade at a soldier's feet away: chained beside his kick
// animation, it throws the grenade at once, if it still exists, and finishes. The
// grenade is held by a weak reference: one that has exploded is simply not thrown.
// Main thread only.

#include <cstdint>

#include "ai/agent/AIActionList.h"
#include "scene/ISubject.h"

class CThrownBullet;
class SceneNode;
class SoldierAI;

class KickGrenadeAction : public AIAction {
 public:
  static constexpr uint32_t kType = ActionTypeCode("KGAA");
  // The throw's speed along the soldier's front (units a frame) and its lift above the
  // ground plane (degrees), each drawn between its bounds.
  static constexpr float kThrowSpeedMin = 0.15f;
  static constexpr float kThrowSpeedMax = 0.2f;
  static constexpr float kThrowLiftMinDegrees = 15.0f;
  static constexpr float kThrowLiftMaxDegrees = 25.0f;

  explicit KickGrenadeAction(CThrownBullet* grenade);
  uint32_t GetType() const override { return kType; }
  bool Run(float dt, SoldierAI* agent) override;
  bool IsBusy() const override { return !HasRun(); }
  CThrownBullet* GetGrenade() const;

  // Sends the grenade off ahead of the soldier: a speed and a lift drawn between their
  // bounds, turned into the world by the soldier's facing.
  static void ThrowGrenade(SoldierAI* agent, CThrownBullet& grenade);

 private:
  WeakPtr<SceneNode, SUBJECT_EVENT_DESTROYED> m_grenade;
};
