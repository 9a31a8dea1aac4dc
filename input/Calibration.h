#pragma once
// The two configuration screens the front end starts for one player at a time: the
// dead-zone screen, where the Nunchuk stick moves the inner and outer pointer dead
// zones (drawn as two centred rectangles), and the two-point aiming calibration, where
// the player points at a target near the top-left and then one near the bottom-right
// corner and the pointer is scaled so that the two points land on the targets. Both
// keep their results in the player's options. Main thread (the drawing in the 2D
// layer of the draw pass).

#include <cstdint>

// The calibration targets in screen pixels, whatever the screen's size.
inline constexpr float kCalibrationTargets[2][2] = {{25.0f, 40.0f}, {620.0f, 410.0f}};

// The dead-zone screen's state; `active` first.
struct DeadzoneConfiguration {
  uint8_t active = 0;
  int16_t port = -1;
  bool multiplayer = false;
  float inner = 0.0f;
  float outer = 1.0f;
};

// The calibration's state; `active` first.
struct AimingCalibration {
  uint8_t active = 0;
  int16_t port = -1;
  bool multiplayer = false;
  int16_t step = 0;
  bool pointerValid = false;
  float lastX = 0.0f, lastY = 0.0f;
  float firstX = 0.0f, firstY = 0.0f;
};

void enableDeadzoneConfiguration(int port, bool multiplayer);
// Per frame from the input update: the stick moves the working dead zones, inner by
// a tenth a frame (0 to 0.85), outer likewise (at most 1, at least the larger of the
// inner and 0.3).
void updateDeadzoneConfiguration(int port);
void drawDeadzoneConfigurationScreen(int port);
// Stores the working dead zones and ends the screen.
void disableDeadzoneConfiguration(int port);
// The screen's state record; its first byte is non-zero while the screen runs.
const uint8_t* configuringDeadzones(int port);
const DeadzoneConfiguration& deadzoneConfiguration();

void enableAimingCalibration(int port, bool multiplayer);
// Feeds the game pointer of the port while the calibration runs.
void updateAimingCalibrationScreen(int port, float x, float y);
// Confirms the current point while the pointer sees both dots. The second point must
// lie at least a pixel away from the first on each axis, else it is not taken.
void advanceAimingCalibration(int port);
void drawAimingCalibrationScreen(int port);
void disableAimingCalibration(int port);
const uint8_t* configuringAimingCalibration(int port);
const AimingCalibration& aimingCalibration();
int getCalibrationStep();
bool isPointerDataValid();
