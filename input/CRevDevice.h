#pragma once
// One game port's device: the remote on a channel with its optional Nunchuk, read
// every frame through the remote library (platform/wpad) into the game's device state
// (buttons, analog bytes, Nunchuk stick, accelerations, a steadied pointer rebuilt
// from the infrared dots), with the rumble motor driven by timed effects under a
// safety limit, and the port's event table. Main thread.

#include <cstdint>

#include "input/EventTable.h"
#include "input/SInputState.h"
#include "platform/wpad/WPAD.h"

// A rumble effect record; only actuator 0 drives the motor.
struct SActuator {
  int32_t effect = 0;
  float duration = 0.0f;   // seconds
  float intensity = 0.0f;  // 0 to 255
  float remaining = 0.0f;  // seconds
  float onTime = 0.0f;     // seconds left of the current pulse
  float offTime = 0.0f;    // seconds left of the pause after it
  bool active = false;
  bool motorOn = false;
};

class CRevDevice {
 public:
  static constexpr int MAX_NUM_PORTS = 4;
  static constexpr int kHistory = 15;

  // The pointer camera switched on game-wide (the level loader and the front end set
  // it); each read switches the remote's camera to match.
  static bool sm_bDPDsEnabled;
  // Some remote held HOME in this frame's reads (the input manager clears it before
  // reading).
  static bool sm_bAnyRemoteHoldsHome;

  // No channel, nothing read; the event table is all zero until the first Reset.
  constexpr CRevDevice() = default;

  // Clears the state, the raw status, the pointers and the rumble limit, and copies the
  // event table's template.
  void Reset();
  // Reads the remote and updates everything; nothing without a channel.
  void Update();
  // Probes the channel and reads its status; returns the probe's result.
  int32_t GetRevolutionData(WPADFSStatus* status);
  // Adds one dot pair and one pointer sample to the histories.
  void PushDpd(const DPDObject* objects);

  // The remote's raw buttons (WPAD_BUTTON_*) that set the game's button bits, and the
  // one that sets an analog byte (0 for the stick's and other bytes).
  static uint16_t RemoteButtonsOf(uint16_t gameButtons);
  static uint16_t RemoteButtonOfAnalog(uint8_t analog);

  // The connection test of a channel (-1 and channels above 3: not supported).
  // Debounced: from the device manager's last eight probe samples; else probes now.
  static bool IsSupported(int32_t channel, bool debounced);
  // A remote is connected on the channel without its Nunchuk.
  static bool IsMissingNunchuk(int32_t channel);

  // Starts a rumble effect (the table of effects in the .cpp); returns 0.
  int32_t SetActuatorFX(int32_t effect, uint8_t actuator, float parameter, float duration);
  // Runs the motor for the frame time (frames of 1/59.94 s).
  void UpdateActuators(float frames);
  void DetectContinuousVibration(float seconds);

  int8_t GetChannel() const { return m_channel; }
  void SetChannel(int8_t channel) { m_channel = channel; }
  const SInputState& GetState() const { return m_state; }
  EVENT_ENTRY* GetEventTable() { return m_eventTable; }
  const EVENT_ENTRY* GetEventTable() const { return m_eventTable; }
  const SActuator& GetActuator(int index) const { return m_actuators[index]; }
  // The newest dot pair (mirrored camera pixels) and pointer sample.
  struct DotPair {
    int32_t x0, y0, x1, y1;
  };
  DotPair GetNewestDotPair() const { return m_dotHistory[m_dotIndex]; }
  SInputPoint GetNewestPointerSample() const { return m_pointerHistory[m_pointerIndex]; }
  bool IsVibrationHeldOff() const { return m_tooLong; }
  bool IsMotorOn() const { return m_motorRunning; }

 private:
  void ResetRumbleLimit();
  void TranslateButtons(int32_t probe);
  void AveragePointer();
  void SetMotor(bool on);

  SActuator m_actuators[2];
  EVENT_ENTRY m_eventTable[kNumEvents] = {};
  WPADFSStatus m_status;
  float m_pointer[2] = {0.0f, 0.0f};
  float m_previousPointer[2] = {0.0f, 0.0f};
  DotPair m_dotHistory[kHistory] = {};
  int32_t m_dotIndex = 0;
  int32_t m_dotCount = 0;
  SInputPoint m_pointerHistory[kHistory];
  int32_t m_pointerIndex = 0;
  int32_t m_pointerCount = 0;
  SInputState m_state;
  int8_t m_channel = -1;
  bool m_tooLong = false;
  bool m_wasVibrating = false;
  float m_continuousTime = 0.0f;
  float m_gapTime = 0.0f;
  float m_coolDownTime = 0.0f;
  bool m_motorRunning = false;  // what the motor was last told
};
