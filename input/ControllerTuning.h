#pragma once
// The controller tuning: how fast the pointer turns and looks the player's view and
// the curves that shape its response. One process-wide record, g_controllerTuning,
// holds the built-in defaults from program load. The level's "ControllerTuningType"
// record fills it (ControlTuningHandler, input/InputResourceHandlers.h) and marks it
// loaded; until then a level's "PlayerTuning" objects may set it
// (player/tuning/PlayerTuning.h). Readers read the record in place. Main thread.

#include <cstdint>

#include "vehicles/IControlContext.h"

// Field ids of the controller tuning, the same in a "ControllerTuningType" record and a
// "PlayerTuning" object's properties: each of the members below, and the three heights
// of each curve.
namespace ControllerTuningField {
constexpr uint32_t kLeftRightAimingSpeed = 0x7983D514;
constexpr uint32_t kUpDownAimingSpeed = 0xEF438189;
constexpr uint32_t kEdgeTurnBoost = 0x6D55C168;
constexpr uint32_t kEdgeDistance = 0x8A09C3FA;
inline constexpr uint32_t kLookCurve[3] = {0x2ADB18B0, 0x01F64B73, 0x18ED7A32};
inline constexpr uint32_t kTurnCurve[3] = {0xDD4B34BB, 0xF6666778, 0xEF7D5639};
}  // namespace ControllerTuningField

struct ControllerTuning {
  bool loaded = false;                 // the level's controller record has been read
  float leftRightAimingSpeed = 0.04f;
  float upDownAimingSpeed = 0.03f;
  float edgeTurnBoost = 1.5f;          // full-deflection turn multiplier
  float edgeDistance = 0.3333f;        // full-deflection ramp time (s)
  IControlContext::CBezierCurve lookCurve;  // empty until read
  IControlContext::CBezierCurve turnCurve;
};

extern ControllerTuning g_controllerTuning;
