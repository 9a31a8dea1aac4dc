/*
 * Reads and changes controller options through two helpers: Read returns a copy of the chosen
 * record or fresh defaults, and Write changes such a copy and stores it whole. Nothing is cached,
 * so each getter sees the latest stored values. Setters store numbers as given; the getters for
 * sensitivity, dead zones and calibration do the range checks, so code that reads a record
 * directly must make its own.
 */
#include "input/GestureOptions.h"

#include <algorithm>
#include <cmath>

#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "input/CControllerConfigProfile.h"

namespace {

constexpr float kDefaultSensitivity = 0.5f;
// The calibration targets lie 595 and 370 pixels apart: a scale beyond these means
// calibration points less than a pixel apart.
constexpr float kMaxCalibrationScaleX = 595.0f;
constexpr float kMaxCalibrationScaleY = 370.0f;

// The record the flag selects; null when the player has none.
SControllerOptions* Record(int port, bool multiplayer) {
  // The cast only lets both kinds of record share one return type. Multiplayer records are changed
  // through SetMPControllerOptions, not through this pointer.
  if (multiplayer) return const_cast<SControllerOptions*>(g_GameSettings.GetMPControllerOptions(port));
  SCoreGameSettings* core = g_GameSettings.GetCoreSettings();
  return core != nullptr ? &core->profile.controllerOptions : nullptr;
}

// The record read as a copy (a fresh profile's defaults when there is none).
SControllerOptions Read(int port, bool multiplayer) {
  if (const SControllerOptions* record = Record(port, multiplayer)) return *record;
  SControllerOptions defaults;
  defaults.TotalReset();
  return defaults;
}

// Because the whole record is written back, fields the change does not touch keep their values.
// With no multiplayer record, the defaults plus the change are handed to the setter; with no
// single-player record, the change is lost.
template <typename Change>
void Write(int port, bool multiplayer, Change change) {
  SControllerOptions copy = Read(port, multiplayer);
  change(copy);
  if (multiplayer) {
    g_GameSettings.SetMPControllerOptions(port, copy);
  } else if (SControllerOptions* record = Record(port, false)) {
    *record = copy;
  }
}

bool Finite(float value) { return std::isfinite(value); }

}  // namespace

// As in the other switches below, any non-zero stored value counts as on.
bool using180Gesture(int port, bool mp) { return Read(port, mp).turnAroundGesture != 0; }
void set180Gesture(int port, bool mp, bool on) { Write(port, mp, [on](SControllerOptions& o) { o.turnAroundGesture = on; }); }
bool usingStanceGesture(int port, bool mp) { return Read(port, mp).stanceGesture != 0; }
void setStanceGesture(int port, bool mp, bool on) { Write(port, mp, [on](SControllerOptions& o) { o.stanceGesture = on; }); }
bool usingMeleeGesture(int port, bool mp) { return Read(port, mp).meleeGesture != 0; }
void setMeleeGesture(int port, bool mp, bool on) { Write(port, mp, [on](SControllerOptions& o) { o.meleeGesture = on; }); }
bool usingReloadGesture(int port, bool mp) { return Read(port, mp).reloadGesture != 0; }
void setReloadGesture(int port, bool mp, bool on) { Write(port, mp, [on](SControllerOptions& o) { o.reloadGesture = on; }); }
bool usingZoomGesture(int port, bool mp) { return Read(port, mp).zoomGesture != 0; }
void setZoomGesture(int port, bool mp, bool on) { Write(port, mp, [on](SControllerOptions& o) { o.zoomGesture = on; }); }
bool usingDynamicAim(int port, bool mp) { return Read(port, mp).dynamicAim != 0; }
void enableDynamicAim(int port, bool mp) { Write(port, mp, [](SControllerOptions& o) { o.dynamicAim = 1; }); }
void disableDynamicAim(int port, bool mp) { Write(port, mp, [](SControllerOptions& o) { o.dynamicAim = 0; }); }
bool getConstrainView(int port, bool mp) { return Read(port, mp).constrainView != 0; }
void setConstrainView(int port, bool mp, bool on) { Write(port, mp, [on](SControllerOptions& o) { o.constrainView = on; }); }

float getGestureSensitivity(int port, bool mp) {
  const float sensitivity = Read(port, mp).gestureSensitivity;
  // A value out of range is replaced, not clamped: 1.2 reads as 0.5, not 1. The comparisons
  // include both ends, so 0 and 1 are valid settings.
  return Finite(sensitivity) && sensitivity >= 0.0f && sensitivity <= 1.0f ? sensitivity : kDefaultSensitivity;
}

void setGestureSensitivity(int port, bool mp, float sensitivity) {
  Write(port, mp, [sensitivity](SControllerOptions& o) { o.gestureSensitivity = sensitivity; });
}

void getDeadzones(int port, float& inner, float& outer, bool mp) {
  const SControllerOptions options = Read(port, mp);
  inner = options.innerDeadZone;
  outer = options.outerDeadZone;
  // Inner must be settled first, because it sets the lower limit of outer. A stored 0.6 and 0.4
  // read as 0.6 and 0.6; 0.1 and 0.2 read as 0.1 and 0.3. Since inner stops at 0.85, outer's lower
  // limit stays below 1, as std::clamp requires.
  inner = Finite(inner) ? std::clamp(inner, 0.0f, kMaxInnerDeadZone) : 0.0f;
  // An outer value that is not finite becomes 1, the widest zone, as a bad inner one becomes 0.
  outer = Finite(outer) ? std::clamp(outer, std::max(inner, kMinOuterDeadZone), 1.0f) : 1.0f;
}

void setDeadzones(int port, float inner, float outer, bool mp) {
  Write(port, mp, [inner, outer](SControllerOptions& o) {
    o.innerDeadZone = inner;
    o.outerDeadZone = outer;
  });
}

// The stored flag alone is not enough: the numbers must pass too. Scales may be negative, so the
// limits apply to their size; -2 passes, while 600 fails on either axis.
bool aimingHasBeenCalibrated(int port, bool mp) {
  const SControllerOptions options = Read(port, mp);
  const float scaleX = options.calibrationScaleX;
  const float scaleY = options.calibrationScaleY;
  return options.aimingCalibrated != 0 && Finite(options.calibrationOffsetX) && Finite(options.calibrationOffsetY) &&
         Finite(scaleX) && Finite(scaleY) && scaleX != 0.0f && scaleY != 0.0f &&
         std::fabs(scaleX) <= kMaxCalibrationScaleX && std::fabs(scaleY) <= kMaxCalibrationScaleY;
}

void getCalibrationData(int port, float& offsetX, float& offsetY, float& scaleX, float& scaleY, bool mp) {
  // All four values are replaced together, so a caller does not get a good offset beside a
  // rejected scale. Offsets of 0 and scales of 1 leave a position unchanged.
  if (!aimingHasBeenCalibrated(port, mp)) {
    offsetX = offsetY = 0.0f;
    scaleX = scaleY = 1.0f;
    return;
  }
  const SControllerOptions options = Read(port, mp);
  offsetX = options.calibrationOffsetX;
  offsetY = options.calibrationOffsetY;
  scaleX = options.calibrationScaleX;
  scaleY = options.calibrationScaleY;
}

// The flag is set in the same copy as the numbers, so they are stored together. Values that fail
// the test in aimingHasBeenCalibrated are still stored, but read back as no calibration.
void setCalibrationData(int port, float offsetX, float offsetY, float scaleX, float scaleY, bool mp) {
  Write(port, mp, [=](SControllerOptions& o) {
    o.calibrationOffsetX = offsetX;
    o.calibrationOffsetY = offsetY;
    o.calibrationScaleX = scaleX;
    o.calibrationScaleY = scaleY;
    o.aimingCalibrated = 1;
  });
}

bool usingGunPeripheral(int port, bool mp) {
  // Scheme 0 stands in when there are no core settings. A scheme without a profile counts as no
  // gun holder.
  int32_t scheme = 0;
  if (mp) {
    scheme = g_GameSettings.GetMPControllerConfig(port);
  } else if (const SCoreGameSettings* core = g_GameSettings.GetCoreSettings()) {
    scheme = core->profile.controlScheme;
  }
  CControllerConfigProfile* profile = CControllerConfigProfile::GetProfile(scheme);
  return profile != nullptr && profile->GetIsGunConfig();
}

// The port is ignored; the parameter keeps the call in line with the other options.
bool getUsingStrafe(int) { return true; }

