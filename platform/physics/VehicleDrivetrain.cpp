// The driver input, steering, engine, clutch and gearbox of the raycast vehicle.

#include "platform/physics/VehicleDrivetrain.h"

#include <algorithm>
#include <cmath>

namespace kestrel::physics::detail {
namespace {

// The value at x of the straight line through (x0, y0) and (x1, y1); y0 when the two
// points share their x.
float Between(float x, float x0, float y0, float x1, float y1) {
  // The negated test also catches reversed points and a NaN end, so those return y0 and the
  // division below has a positive divisor.
  if (!(x1 > x0)) return y0;
  return y0 + (y1 - y0) * (x - x0) / (x1 - x0);
}

// Three points: y0 at and below x0, y2 at and above x2, straight lines between.
float ThreePoints(float x, float x0, float y0, float x1, float y1, float x2, float y2) {
  if (x <= x0) return y0;
  if (x <= x1) return Between(x, x0, y0, x1, y1);
  if (x <= x2) return Between(x, x1, y1, x2, y2);
  return y2;
}

}  // namespace

float SteeringCurve(const VehicleDriverInputDescription& input, float x) {
  const float magnitude = std::min(std::fabs(x), 1.0f);
  if (magnitude <= input.deadZone) return 0.0f;
  const float bend = input.slopeChangePointX;
  float out;
  if (magnitude < bend) {
    out = input.initialSlope * magnitude;
  } else {
    out = Between(magnitude, bend, input.initialSlope * bend, 1.0f, 1.0f);
  }
  out = std::clamp(out, 0.0f, 1.0f);
  return x < 0.0f ? -out : out;
}

Pedals PedalsFor(const VehicleDriverInputDescription& input, float acceleration, float forwardSpeed,
                 bool wasReversing) {
  const float a = std::clamp(acceleration, -1.0f, 1.0f);
  Pedals pedals;
  pedals.reversing = input.autoReverse && wasReversing;
  // The gearbox changes direction only while the vehicle is (nearly) stopped.
  if (input.autoReverse) {
    // Positive input brakes going forward but accelerates in reverse: 0.8 at speed 5 is brake 0.8,
    // while at speed 0.5 it engages reverse and becomes accelerator 0.8. The two tests need inputs
    // of opposite sign, so one call cannot switch twice.
    if (!pedals.reversing && a > kAutoReverseInput && forwardSpeed < kAutoReverseSpeed) pedals.reversing = true;
    if (pedals.reversing && a < -kAutoReverseInput && forwardSpeed > -kAutoReverseSpeed) pedals.reversing = false;
  }
  if (pedals.reversing) {
    pedals.accelerator = std::max(a, 0.0f);
    pedals.brake = std::max(-a, 0.0f);
  } else {
    pedals.accelerator = std::max(-a, 0.0f);
    pedals.brake = std::max(a, 0.0f);
  }
  return pedals;
}

float SteeringAngle(float maxSteeringAngle, float maxSpeedFullSteeringAngle, float input, float speed) {
  float angle = input * maxSteeringAngle;
  const float magnitude = std::fabs(speed);
  // Past the limit the angle shrinks as 1 / speed, without a jump at the limit: 0.6 rad with a
  // limit of 10 becomes 0.3 at 20. A limit of zero or less turns the reduction off.
  if (maxSpeedFullSteeringAngle > 0.0f && magnitude > maxSpeedFullSteeringAngle) {
    angle *= maxSpeedFullSteeringAngle / magnitude;
  }
  return angle;
}

float TorqueFactor(const VehicleEngineDescription& engine, float rpm) {
  return ThreePoints(rpm, engine.minRPM, engine.torqueFactorAtMinRPM, engine.optRPM, 1.0f, engine.maxRPM,
                     engine.torqueFactorAtMaxRPM);
}

float ResistanceFactor(const VehicleEngineDescription& engine, float rpm) {
  return ThreePoints(rpm, engine.minRPM, engine.resistanceFactorAtMinRPM, engine.optRPM,
                     engine.resistanceFactorAtOptRPM, engine.maxRPM, engine.resistanceFactorAtMaxRPM);
}

// The magnitude is taken because the reverse ratio is negative. With minRPM 1000, clutchSlipRPM
// 3000 and half accelerator, a gearbox at 500 gives 2000, while one at 2500 keeps 2500.
float EngineRpm(const VehicleEngineDescription& engine, float transmissionRpm, float accelerator) {
  float rpm = std::max(std::fabs(transmissionRpm), engine.minRPM);
  if (accelerator > 0.0f && rpm < engine.clutchSlipRPM) {
    rpm = std::max(rpm, engine.minRPM + (engine.clutchSlipRPM - engine.minRPM) * std::min(accelerator, 1.0f));
  }
  return rpm;
}

float EngineTorque(const VehicleEngineDescription& engine, float rpm, float accelerator) {
  // Needed because TorqueFactor holds its last value past maxRPM; at exactly maxRPM that factor
  // still applies.
  if (rpm > engine.maxRPM) return 0.0f;
  return engine.torque * std::clamp(accelerator, 0.0f, 1.0f) * TorqueFactor(engine, rpm);
}

float TransmissionRatio(const VehicleTransmissionDescription& transmission, int gear, bool reversing) {
  if (reversing) return -transmission.reverseGearRatio * transmission.primaryTransmissionRatio;
  // Reverse was answered above whatever the gear; an index outside the table gives ratio 0 instead
  // of being read.
  if (gear < 0 || gear >= transmission.gearCount) return 0.0f;
  return transmission.gearsRatio[gear] * transmission.primaryTransmissionRatio;
}

// Moves one gear at most per call, and the top and bottom gears hold.
int NextGear(const VehicleTransmissionDescription& transmission, int gear, float rpm) {
  if (rpm > transmission.upshiftRPM && gear + 1 < transmission.gearCount) return gear + 1;
  if (rpm < transmission.downshiftRPM && gear > 0) return gear - 1;
  return gear;
}

}  // namespace kestrel::physics::detail
