/*
 * Steps the engine sound by rpm, making at most one state change a call.
 */
#include "vehicles/VehicleEngineSound.h"

VehicleEngineSound::Kind VehicleEngineSound::Update(float rpm, float idleRpm) {
  switch (m_state) {
    case kOff:
      if (rpm > 0.0f) {
        m_state = kStarting;
        return kStart;
      }
      return kNone;
    // An engine that falls back to 0 before reaching a positive idle rpm waits here, with no stop
    // sound.
    case kStarting:
      if (rpm >= idleRpm) {
        m_state = kIdling;
        return kIdleLoop;
      }
      return kNone;
    case kIdling:
      if (rpm == 0.0f) {
        m_state = kStopping;
        return kStop;
      }
      return kNone;
    case kStopping:
      if (rpm == 0.0f) m_state = kOff;
      return kNone;
  }
  return kNone;
}
