#pragma once
// The events of a parachute drop that pass between the player, its state machine and
// the constraint planner: the physics step under the canopy, the per-frame question
// of how much drift to add and how much steering to keep, and the two stick filters
// the planner's input hook asks for. Main thread.

#include <cstdint>

#include "core/CVector3.h"
#include "core/NameCrc.h"
#include "game/IEvent.h"

namespace AirDrop {

// Simple events of the drop: the player came down on the ground (the planner and the
// player's own movement send it), and the free fall towards the drop zone ended.
inline constexpr uint32_t kHitGroundEvent = 0x763500A0;
inline constexpr uint32_t kFreeFallEndEvent = 0x0E789E1A;

// The player's physics step while it hangs under the parachute: the step (seconds),
// the velocity the player moves with (four floats, the fourth carried as it stands),
// which the constraints may change, the length of the movement input and the flare.
class HavokUpdateEvent : public IEvent {
 public:
  static constexpr uint32_t kUID = NameCrc("HavokUpdateEvent");
  HavokUpdateEvent(float timeStep, const CVector3& v, float inputMagnitude = 0.0f, bool flare = false)
      : timeStep(timeStep), velocity{v.x, v.y, v.z, 0.0f}, inputMagnitude(inputMagnitude), flare(flare) {}
  uint32_t GetUID() const override { return kUID; }
  float GetTimeStep() const { return timeStep; }
  CVector3 GetVelocity() const { return CVector3(velocity[0], velocity[1], velocity[2]); }

  float timeStep = 0.0f;
  float velocity[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  float inputMagnitude = 0.0f;
  bool flare = false;
};

// Asked once a frame by the parachute steering: the shares of the player's own
// forward and sideways speed to keep, whether the flare is cancelled, whether the
// stick is steering, and the drift to add.
class QueryParachuteInputEvent : public IEvent {
 public:
  static constexpr uint32_t kUID = NameCrc("QueryParachuteInputEvent");
  uint32_t GetUID() const override { return kUID; }

  float forwardScale = 1.0f;
  float sidewaysScale = 1.0f;
  bool cancelFlare = false;
  bool inputPresent = false;
  CVector3 drift{0.0f, 0.0f, 0.0f};
};

// A stick value read while the planner runs, and the value to use instead.
class ParachuteFilterXaxisEvent : public IEvent {
 public:
  static constexpr uint32_t kUID = 0xA9D5A1A8;
  explicit ParachuteFilterXaxisEvent(int32_t value) : value(value) {}
  uint32_t GetUID() const override { return kUID; }

  int32_t value = 0;
  float filtered = 1.0f;
};

class ParachuteFilterYaxisEvent : public IEvent {
 public:
  static constexpr uint32_t kUID = NameCrc("ParachuteFilterXaxisEvent");
  explicit ParachuteFilterYaxisEvent(int32_t value) : value(value) {}
  uint32_t GetUID() const override { return kUID; }

  int32_t value = 0;
  float filtered = 1.0f;
};

}  // namespace AirDrop
