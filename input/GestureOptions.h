#pragma once
// Each player's controller options as the input layer, the player and the front end
// read and change them: which motion gestures are on, dynamic aim, the gesture
// sensitivity, the constrained view, the pointer dead zones and the aiming
// calibration. The multiplayer flag selects the player's multiplayer record, else the
// profile's single-player record; callers pass whether the current level is a
// multiplayer one. Setters copy the record, change the field and store it back. The
// options come from save data: what is read back is kept within the screens' limits.
// Main thread.

#include <cstdint>

bool using180Gesture(int port, bool multiplayer);
void set180Gesture(int port, bool multiplayer, bool on);
bool usingStanceGesture(int port, bool multiplayer);
void setStanceGesture(int port, bool multiplayer, bool on);
bool usingMeleeGesture(int port, bool multiplayer);
void setMeleeGesture(int port, bool multiplayer, bool on);
bool usingReloadGesture(int port, bool multiplayer);
void setReloadGesture(int port, bool multiplayer, bool on);
bool usingZoomGesture(int port, bool multiplayer);
void setZoomGesture(int port, bool multiplayer, bool on);
bool usingDynamicAim(int port, bool multiplayer);
void enableDynamicAim(int port, bool multiplayer);
void disableDynamicAim(int port, bool multiplayer);
// 0 to 1; 0.5 unless changed. A value read back outside 0 to 1 (or not a number) is
// taken as 0.5.
float getGestureSensitivity(int port, bool multiplayer);
void setGestureSensitivity(int port, bool multiplayer, float sensitivity);
bool getConstrainView(int port, bool multiplayer);
void setConstrainView(int port, bool multiplayer, bool on);

// The dead zones within the dead-zone screen's limits: inner 0 to 0.85, outer from the
// larger of inner and 0.3 up to 1.
inline constexpr float kMaxInnerDeadZone = 0.85f;
inline constexpr float kMinOuterDeadZone = 0.3f;
void getDeadzones(int port, float& inner, float& outer, bool multiplayer);
void setDeadzones(int port, float inner, float outer, bool multiplayer);
// A stored calibration that is whole: finite offsets and scales of a second point at
// least a pixel away from the first on each axis. Anything else reads as none.
bool aimingHasBeenCalibrated(int port, bool multiplayer);
// The calibration; offsets 0 and scales 1 when none is stored.
void getCalibrationData(int port, float& offsetX, float& offsetY, float& scaleX, float& scaleY, bool multiplayer);
void setCalibrationData(int port, float offsetX, float offsetY, float scaleX, float scaleY, bool multiplayer);

// Whether the player's control scheme names a gun-holder profile.
bool usingGunPeripheral(int port, bool multiplayer);
// Strafe mode: on for every port.
bool getUsingStrafe(int port);
