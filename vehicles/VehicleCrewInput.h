#pragma once
// What a vehicle's computer-controlled crew drives and aims it with: the six inputs its
// actions write and the vehicle reads as its driver's, each keeping its last value
// until written again. Main thread only.

struct VehicleCrewInput {
  float steering = 0.0f;
  // Negative drives forward.
  float throttle = 0.0f;
  // Turning rates of the turret and of the hull machine gun.
  float turretAzimuthRate = 0.0f;
  float turretElevationRate = 0.0f;
  float machineGunAzimuthRate = 0.0f;
  float machineGunElevationRate = 0.0f;

  // The vehicle stands: steering and throttle 0.
  void Stand() {
    steering = 0.0f;
    throttle = 0.0f;
  }
  void HoldTurret() {
    turretAzimuthRate = 0.0f;
    turretElevationRate = 0.0f;
  }
  void HoldMachineGun() {
    machineGunAzimuthRate = 0.0f;
    machineGunElevationRate = 0.0f;
  }
};
