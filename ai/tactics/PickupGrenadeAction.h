#pragma once
// The step in which a soldier picks up a grenade lying at his feet: its stationary
// animation plays; on its first frame the grenade is put in the soldier's left hand, on
// later frames it follows the hand, and when the animation ends the grenade, if it
// still exists, leaves the hand and is thrown ahead of him (KickGrenadeAction's throw).
// The grenade is held by a weak reference: one that explodes in his hand is simply
// not thrown. Main thread only.

#include <cstdint>

#include "ai/agent/CStationaryAction.h"
#include "scene/ISubject.h"

class CThrownBullet;
class SceneNode;

class PickupGrenadeAction : public CStationaryAction {
 public:
  static constexpr uint32_t kType = ActionTypeCode("PGAA");
  // The hand the grenade is held in.
  static constexpr const char* kHandPoint = "JO_object_L";

  explicit PickupGrenadeAction(CThrownBullet* grenade);
  uint32_t GetType() const override { return kType; }
  bool Run(float dt, SoldierAI* agent) override;
  bool IsBusy() const override { return true; }
  CThrownBullet* GetGrenade() const;

 private:
  WeakPtr<SceneNode, SUBJECT_EVENT_DESTROYED> m_grenade;
  bool m_inHand = false;
};
