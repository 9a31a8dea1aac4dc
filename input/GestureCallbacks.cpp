/*
 * Turns the gesture library's output records into values in a port's event table. The master
 * dispatch picks one aiming mode for each record, and that mode writes the axis events from the
 * stick or from the controllers' tilt; the callbacks for single gestures write one fixed value
 * each. All these writes go through SetEvent, which finds the table from the record's channel and
 * sets the current value, leaving the held value used for press edges alone. Parachute steering is
 * computed by SteerParachute, which has no side effects, and then scaled to event values.
 */
#include "input/GestureCallbacks.h"

#include <algorithm>
#include <cmath>

#include "core/MathFun.h"
#include "game/CGameSettings.h"
#include "input/CInputManager.h"
#include "input/GestureDebugHooks.h"
#include "input/GestureOptions.h"
#include "input/IInputPlayer.h"
#include "input/InputServices.h"
#include "input/PointerProcessing.h"
#include "input/PortPlayer.h"
#include "input/TruncateClamped.h"
#include "scene/IAvatarContext.h"

namespace {

using kestrel::core::kQuarterPi;
constexpr float kLeanDeadBand = 0.4363323f;  // 25 degrees
constexpr float kLeanRange = 0.3490659f;     // 20 degrees
constexpr float kUpsideDownY = -90.0f;

constexpr uint16_t kEventLean = 38;
// 81 and 82 are the entries named kEventStickX and kEventStickY in the event table, 83 and 84 its
// turn and look axes. In a parachute the tilt can therefore drive the stick's events while the
// stick drives the look.
constexpr uint16_t kEventSteerTurn = 81;
constexpr uint16_t kEventSteerForward = 82;
constexpr uint16_t kEventLookX = 83;
constexpr uint16_t kEventLookY = 84;

EVENT_ENTRY* TableOf(const ZQ::Kalto::KaltoOutput* output) {
  if (output == nullptr) return nullptr;
  return g_inputMgr.GetDeviceManager().GetEventTable(static_cast<uint8_t>(output->channel & 0xFF));
}

// A record without a table is dropped silently. The event number is not checked against the
// table's size, so callers must pass one below kNumEvents.
void SetEvent(const ZQ::Kalto::KaltoOutput* output, uint16_t event, int32_t value) {
  if (EVENT_ENTRY* table = TableOf(output)) table[event].current = value;
}

// The angle of one component against the vector's length; 0 for a zero vector.
float ComponentAngle(float component, float length) {
  // Written as a negated test so that a length that is not a number also gives 0. The clamp below
  // keeps a ratio rounded just past 1 from making asin return no number.
  if (!(length > 0.0f)) return 0.0f;
  return std::asin(std::clamp(component / length, -1.0f, 1.0f));
}

// A share of 0.5 becomes 64. A full share gives 128, one past the range, and lean can go well
// beyond 1, so the limits matter here.
int32_t SteeringValue(float share) { return TruncateOrZero(128.0f * share, -127, 127); }

}  // namespace

// Each controller's tilt is the angle of a component against its own vector's length, so the
// strength of the acceleration cancels out. Turn and forward use the mean of both tilts, lean
// their difference, so tilting both alike steers without leaning.
ParachuteSteering SteerParachute(const ZQ::Kalto::Math::Coordinate3& remote,
                                 const ZQ::Kalto::Math::Coordinate3& nunchuk) {
  const float r = remote.Magnitude(), n = nunchuk.Magnitude();
  const float ax = ComponentAngle(nunchuk.x, n) + ComponentAngle(remote.x, r);
  const float az = ComponentAngle(nunchuk.z, n) + ComponentAngle(remote.z, r);
  const float d = ComponentAngle(nunchuk.z, n) - ComponentAngle(remote.z, r);
  ParachuteSteering steering;
  // Half the sum is the mean: 30 degrees on each controller gives 30 of 45, a turn of about 0.67.
  // With one controller missing, the other steers at half strength.
  steering.turn = std::clamp(ax * 0.5f, -kQuarterPi, kQuarterPi) / kQuarterPi;
  steering.forward = std::clamp(-az * 0.5f, -kQuarterPi, kQuarterPi) / kQuarterPi;
  // The dead band is subtracted as well as tested, so lean starts from 0 without a jump: 35
  // degrees apart gives (35 - 25) / 20 = 0.5.
  if (std::fabs(d) >= kLeanDeadBand) steering.lean = (d - std::copysign(kLeanDeadBand, d)) / kLeanRange;
  return steering;
}

void ControllerUpdateMasterCB(const ZQ::Kalto::KaltoOutput* output, void* devices) {
  if (output == nullptr || !kestrel::input::LevelPlaying()) return;
  const PortPlayer player = PlayerOfPort(output->channel & 0xFF);
  if (player.avatar == nullptr) return;
  // Parachuting is tested first, so it takes precedence over the locked free look.
  if (player.avatar->IsEnabled(IAvatarContext::kParachutingFlag)) {
    ControllerUpdateParachuteModeCB(output, devices);
  } else if (player.input->IsInLockedFreeLook()) {
    ControllerUpdateStickLookCB(output, devices);
  } else {
    ControllerUpdateJoystickModeCB(output, devices);
  }
}

// The record must not be null: its stick is read before SetEvent can test it. The master dispatch
// has already made that test.
void ControllerUpdateStickLookCB(const ZQ::Kalto::KaltoOutput* output, void*) {
  SetEvent(output, kEventLookX, TruncateOrZero(output->stick.x, -127, 127));
  SetEvent(output, kEventLookY, TruncateOrZero(output->stick.y, -127, 127));
}

void ControllerUpdateParachuteModeCB(const ZQ::Kalto::KaltoOutput* output, void* devices) {
  const ParachuteSteering steering = SteerParachute(output->remoteOrientationAccel, output->nunchukOrientationAccel);
  ControllerUpdateStickLookCB(output, devices);
  const int port = output->channel & 0xFF;
  // With a gun holder the stick replaces the tilt for lean and forward, and the turn event is not
  // written here.
  if (usingGunPeripheral(port, g_GameSettings.CurrentLevelIsMultiplayer())) {
    SetEvent(output, kEventLean, TruncateOrZero(output->stick.x, -127, 127));
    SetEvent(output, kEventSteerForward, TruncateOrZero(output->stick.y, -127, 127));
  } else {
    SetEvent(output, kEventSteerForward, SteeringValue(steering.forward));
    SetEvent(output, kEventSteerTurn, SteeringValue(steering.turn));
    SetEvent(output, kEventLean, SteeringValue(steering.lean));
  }
  // The values are read back from the table, so the debug movie is shown what the game will poll,
  // whichever branch wrote it.
  if (const EVENT_ENTRY* table = TableOf(output)) {
    const bool upsideDown =
        output->nunchukOrientationAccel.y < kUpsideDownY && output->remoteOrientationAccel.y < kUpsideDownY;
    ParachuteHack(table[kEventSteerForward].current, table[kEventSteerTurn].current, table[kEventLean].current,
                  upsideDown);
  }
}

void ControllerReloadCB(const ZQ::Kalto::KaltoOutput* output, void*) { SetEvent(output, 16, 1); }
void ControllerActionCB(const ZQ::Kalto::KaltoOutput* output, void*) { SetEvent(output, 12, 1); }
void ControllerCrouchCB(const ZQ::Kalto::KaltoOutput* output, void*) { SetEvent(output, 11, 1); }
void ControllerFireCB(const ZQ::Kalto::KaltoOutput* output, void*) { SetEvent(output, 15, 1); }
void ControllerGrenadeCB(const ZQ::Kalto::KaltoOutput* output, void*) { SetEvent(output, 27, 1); }
void ControllerJumpCB(const ZQ::Kalto::KaltoOutput* output, void*) { SetEvent(output, 32, 1); }
void ControllerNextWeaponCB(const ZQ::Kalto::KaltoOutput* output, void*) { SetEvent(output, 20, 1); }
void ControllerSprintCB(const ZQ::Kalto::KaltoOutput* output, void*) { SetEvent(output, 34, 1); }
void ControllerAdjustScopeCB(const ZQ::Kalto::KaltoOutput* output, void*) { SetEvent(output, 35, 1); }
void ControllerThrowGrenadeCB(const ZQ::Kalto::KaltoOutput* output, void*) { SetEvent(output, 33, 1); }
// Writes 255, the highest value an unsigned analog pair can give, where its neighbours write 1.
void ControllerAimCB(const ZQ::Kalto::KaltoOutput* output, void*) { SetEvent(output, 17, 255); }

void ControllerMeleeCB(const ZQ::Kalto::KaltoOutput* output, void*) {
  SetEvent(output, kEventMeleeGesture, 1);
  MeleeHack();
}
