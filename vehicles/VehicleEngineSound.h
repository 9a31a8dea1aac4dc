#pragma once
// The engine sound of a vehicle, as a state machine over its rpm: a "Start" one-shot
// once the rpm rises above 0, the "Idle_LP" loop once it reaches the idle rpm, a "Stop"
// one-shot when it falls back to 0, and a new "Start" only after the rpm stayed 0 for a
// further frame. Each step says which sound begins (ending the previous one of its
// kind). The game has no player of vehicle sounds: a vehicle steps the machine each
// frame and keeps only its state (CVehicle::GetEngineSound).

#include <cstdint>

class VehicleEngineSound {
 public:
  // The states: off, starting, idling, stopping.
  enum State : int32_t { kOff = 0, kStarting = 1, kIdling = 2, kStopping = 3 };
  // The sound layer's vehicle sound kinds the engine uses.
  enum Kind : int32_t { kNone = -1, kStart = 0, kStop = 1, kIdleLoop = 5 };

  // One frame: the rpm (0 while the vehicle is destroyed or parked) and the idle rpm.
  // Returns the sound kind that begins this frame, or kNone.
  Kind Update(float rpm, float idleRpm);
  State GetState() const { return m_state; }
  void Reset() { m_state = kOff; }

 private:
  State m_state = kOff;
};
