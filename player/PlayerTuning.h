#pragma once
// The player tuning record's controller part, which the level's "ControllerTuningType"
// record fills (the input layer's ControlTuningHandler): the turn and look response
// curves, the aiming speeds and the full-deflection turn values. Main thread.

#include "player/IControlContext.h"

struct SPlayerTuning {
  IControlContext::CBezierCurve turnCurve;
  IControlContext::CBezierCurve lookCurve;
  float leftRightAimingSpeed = 0.0f;  // field 0x7983D514
  float upDownAimingSpeed = 0.0f;     // field 0xEF438189
  float edgeTurnBoost = 0.0f;         // full-deflection multiplier, field 0x6D55C168
  float edgeDistance = 0.0f;          // full-deflection ramp time, field 0x8A09C3FA
  bool controllerTuningLoaded = false;
};

extern SPlayerTuning g_playerTuning;
