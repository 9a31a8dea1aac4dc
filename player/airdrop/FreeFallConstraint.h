#pragma once
// The first moments of a parachute drop: for its active time (the controlled fall
// sets half a second) the player is pulled towards the drop zone at 9.8 m/s²; then
// the push's vertical part is dropped, the planner's receiver hears that free fall
// has ended (it then adds the cylinder and the wind volumes) and the constraint
// finishes.

#include "player/airdrop/AirDropEvents.h"
#include "player/airdrop/IConstraint.h"

namespace AirDrop {

class FreeFallConstraint : public IConstraint {
 public:
  static constexpr uint32_t kEventFreeFallEnd = kFreeFallEndEvent;

  FreeFallConstraint();
  void Enforce(float dt) override;
  bool Evaluate(float dt) override;
  void Setup() override { Register(); }
};

}  // namespace AirDrop
