#pragma once
// The dead-zone and aiming calibration screens, and the simulated gesture input.
// Neither screen can be opened: the configuring bytes stay 0, drawing draws
// nothing and there is no simulated input to clear.

#include <cstdint>

// A byte that is non-zero while that port's screen is being configured; never null.
const uint8_t* configuringDeadzones(int port);
const uint8_t* configuringAimingCalibration(int port);
void drawDeadzoneConfigurationScreen(int port);
void drawAimingCalibrationScreen(int port);
void resetSimulatedInput();
