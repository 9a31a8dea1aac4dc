#pragma once
// The game's gesture callbacks: each receives a channel's output record and the device
// manager, and writes the port's event table (the record's channel is the port). The
// master dispatch runs after every sample of a channel using "MainProfile" and hands
// the record to the aiming mode the player is in.

#include "input/KaltoTypes.h"

void ControllerUpdateMasterCB(const ZQ::Kalto::KaltoOutput* output, void* devices);
void ControllerUpdateStickLookCB(const ZQ::Kalto::KaltoOutput* output, void* devices);
void ControllerUpdateParachuteModeCB(const ZQ::Kalto::KaltoOutput* output, void* devices);
void ControllerReloadCB(const ZQ::Kalto::KaltoOutput* output, void* devices);
void ControllerActionCB(const ZQ::Kalto::KaltoOutput* output, void* devices);
void ControllerCrouchCB(const ZQ::Kalto::KaltoOutput* output, void* devices);
void ControllerFireCB(const ZQ::Kalto::KaltoOutput* output, void* devices);
void ControllerGrenadeCB(const ZQ::Kalto::KaltoOutput* output, void* devices);
void ControllerJumpCB(const ZQ::Kalto::KaltoOutput* output, void* devices);
void ControllerMeleeCB(const ZQ::Kalto::KaltoOutput* output, void* devices);
void ControllerNextWeaponCB(const ZQ::Kalto::KaltoOutput* output, void* devices);
void ControllerSprintCB(const ZQ::Kalto::KaltoOutput* output, void* devices);
void ControllerAdjustScopeCB(const ZQ::Kalto::KaltoOutput* output, void* devices);
void ControllerThrowGrenadeCB(const ZQ::Kalto::KaltoOutput* output, void* devices);
void ControllerAimCB(const ZQ::Kalto::KaltoOutput* output, void* devices);

// The parachute's steering from the two controllers' orientations: turn, forward and
// lean (turn and forward -1 to 1; lean 0 within 25 degrees, 1 at 45 and more beyond). A
// controller with no orientation (a missing Nunchuk) steers nothing.
struct ParachuteSteering {
  float turn = 0.0f;
  float forward = 0.0f;
  float lean = 0.0f;
};
ParachuteSteering SteerParachute(const ZQ::Kalto::Math::Coordinate3& remote,
                                 const ZQ::Kalto::Math::Coordinate3& nunchuk);

// The melee swing's event: set for the frame the swing is recognised.
inline constexpr uint16_t kEventMeleeGesture = 42;
