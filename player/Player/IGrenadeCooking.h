#pragma once
// What the player asks of the script behind a hand grenade (its script object's first
// state machine): whether the pin is pulled and the grenade held (cooking), and to end
// the cooking. The grenade's script implements it; a script that cannot cook does not.
// Main thread.

class IGrenadeCooking {
 public:
  virtual bool IsCooking() const = 0;
  virtual void StopCooking() = 0;

 protected:
  ~IGrenadeCooking() = default;
};
