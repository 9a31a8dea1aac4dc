#pragma once
// The parachute drop's constraint planner: started by the player's controlled fall
// with the state that hears its events, stepped with each physics step while it
// runs, and stopped on landing, at a restart and at shutdown. The constraints that
// steer the fall register with it while it runs; it keeps none once stopped. Main
// thread.

#include <cstdint>

#include "core/CVector3.h"
#include "game/IEvent.h"

class IEventReceiver;

namespace AirDrop {

// The player's physics step while it hangs under the parachute: the step's time
// (seconds) and the velocity the player moves with, which the planner may change.
class HavokUpdateEvent : public IEvent {
 public:
  static constexpr uint32_t kUID = 0xB6C0BF69;
  HavokUpdateEvent(float timeStep, const CVector3& velocity) : m_timeStep(timeStep), velocity(velocity) {}
  uint32_t GetUID() const override { return kUID; }
  float GetTimeStep() const { return m_timeStep; }

 private:
  float m_timeStep;

 public:
  CVector3 velocity;
};

class ConstraintPlanner {
 public:
  static void InitClass();
  // Never null.
  static ConstraintPlanner* Instance();
  // Runs with the receiver hearing its events.
  void Start(IEventReceiver* receiver);
  // Stops: no receiver, no constraints; nothing when stopped.
  void Stop();
  bool IsStopped() const { return m_stopped; }
  IEventReceiver* GetReceiver() const { return m_receiver; }
  // One physics step of dt seconds (the player's state machine stored its event
  // first); a stopped planner does nothing.
  void StoreEvent(const IEvent& event) { m_lastEvent = &event; }
  void Update(float dt);
  int GetNumUpdates() const { return m_updates; }

 private:
  IEventReceiver* m_receiver = nullptr;
  const IEvent* m_lastEvent = nullptr;
  bool m_stopped = true;
  int m_updates = 0;
};

}  // namespace AirDrop
