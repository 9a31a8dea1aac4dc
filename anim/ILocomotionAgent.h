#pragma once
// What a locomotion planner asks of the agent whose walk it plans: the AI's soldier
// agent implements it (ai/agent/SoldierAI.h). Main thread only.

#include <cstdint>

class ILocomotionAgent {
 public:
  // Whether the agent was hit since the flag was last cleared.
  virtual bool GetHasBeenHit() const = 0;
  virtual void SetHasBeenHit(bool hit) = 0;
  // The agent's health; above 0 while he lives.
  virtual float GetLocomotionHealth() const = 0;
  // The agent's side.
  virtual int32_t GetTeam() const = 0;

 protected:
  ~ILocomotionAgent() = default;
};
