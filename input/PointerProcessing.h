#pragma once
// The pointer as the game aims with it. In joystick mode the remote's pointer is held,
// then eased back to the centre when the camera loses the sensor bar, mapped to the
// screen, calibrated, clamped to the 2D safe area and turned into turn and look axes
// with dead zones and an exponential response; the port's pointers and the stick,
// turn, look and twist events are written. Gun mode maps the sticky pointer straight
// to the screen. Main thread, inside the input update.

#include <cstdint>

#include "core/CVector2.h"
#include "input/KaltoTypes.h"

class CDeviceManager;

// Whether an avatar's locks (locked, or turning locked) hold its pointer at the
// centre in joystick mode, so that it turns and looks nowhere: a held grenade is
// still aimed.
bool PointerHeldCentred(bool avatarLocked, bool holdingGrenade);

// The gesture library's per-sample callbacks of the two aiming modes (the device
// manager is the user data).
void ControllerUpdateJoystickModeCB(const ZQ::Kalto::KaltoOutput* output, void* devices);
void ControllerUpdateFreeGunModeCB(const ZQ::Kalto::KaltoOutput* output, void* devices);

// The turn (x) and look (y) axes of a screen point, 1 to 255 about 128, after the
// port's dead zones and the response curve.
void createRightAxisFromScreenCoords(const CVector2& point, int& xAxis, int& yAxis, int port);
// The response of an axis value u (-1 to 1) with the curve's exponent factor.
float AxisResponse(float u, float exponentFactor);

// The per-port recovery of a lost pointer: after 45 frames without both dots the last
// good pointer glides to the centre by 1/40 of itself a frame.
struct PointerRecovery {
  CVector2 lastGood{0.0f, 0.0f};
  CVector2 lastGoodRaw{0.0f, 0.0f};
  CVector2 step{0.0f, 0.0f};
  CVector2 rawStep{0.0f, 0.0f};
  uint32_t badFrames = 0;
  bool correctionDone = false;
  bool neverHadValidData = true;
};
// Steps the port's recovery with this frame's pointers (centre 0, -0.5 to 0.5) and
// whether both dots are seen; the pointers to use come back in p and r.
void RecoverPointer(PointerRecovery& recovery, bool bothDotsSeen, CVector2& p, CVector2& r);
PointerRecovery& pointerRecovery(int port);
// Every port's recovery and the input manager's pointers back to their start: no
// valid data seen, no pointer placed.
void resetPointerRecovery();

class CProcessInput {
 public:
  // A point of the sensor frame (1024 x 768) to screen pixels through the inner frame
  // of 820 x 448 at (102, 160), which the point is first clamped into.
  static void ProcessCoreControllerPointerForJoystick(CVector2& point, int port);
  // A point of the sensor frame to screen pixels, clamped to the 2D safe area.
  static void ProcessCoreControllerPointerForFreegun(CVector2& point, int port);
  static void ProcessRightAxisYFromNunchuk(float pitch, int& out);
  static void ProcessAxisRotation(float a, float b, int& outA, int& outB);
};
