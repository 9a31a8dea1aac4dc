#pragma once
// The controller tuning: how fast the pointer turns and looks the player's view and
// the curves that shape its response. One process-wide record, g_controllerTuning,
// holds the built-in defaults from program load. The level's "ControllerTuningType"
// record fills it (ControlTuningHandler, input/InputResourceHandlers.h) and marks it
// loaded; until then a level's "PlayerTuning" objects may set it
// (player/tuning/PlayerTuning.h). Readers read the record in place. Main thread.

#include "vehicles/IControlContext.h"

struct ControllerTuning {
  bool loaded = false;                 // the level's controller record has been read
  float leftRightAimingSpeed = 0.04f;  // field 0x7983D514
  float upDownAimingSpeed = 0.03f;     // field 0xEF438189
  float edgeTurnBoost = 1.5f;          // full-deflection turn multiplier, field 0x6D55C168
  float edgeDistance = 0.3333f;        // full-deflection ramp time (s), field 0x8A09C3FA
  IControlContext::CBezierCurve lookCurve;  // empty until read
  IControlContext::CBezierCurve turnCurve;
};

extern ControllerTuning g_controllerTuning;
