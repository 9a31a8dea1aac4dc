#pragma once
// The part of the player that turns its port's analog and pointer values into turn,
// movement, lean and peek inputs; keeps the aiming limits of the pointer-aim mode;
// times the held breath while aiming; steps the centre-view double press; and measures
// a grenade throw. The player controller calls it every frame. Analog event values (-127..127) become
// -1..1 through CNTRL_NORMALIZER. Main thread.

#include <cstdint>

#include "core/CVector3.h"

class CMatrix;
class CVector2;
class Player;

class PlayerExtension {
 public:
  static constexpr float CNTRL_NORMALIZER = 0.007874016f;  // 1 / 127
  static constexpr float MIN_DIFF_TO_CHANGE_PITCH = 0.12217305f;  // 7 degrees
  // The centre-view double press must come within a third of a second (ticks).
  static constexpr float kRecentreWindow = 19.7802f;
  // Input events read.
  static constexpr uint16_t kEventStickZoom = 22;
  static constexpr uint16_t kEventCentreView = 24;
  static constexpr uint16_t kEventZoomIn = 30;
  static constexpr uint16_t kEventZoomOut = 31;
  static constexpr uint16_t kEventAdjustScope = 35;
  static constexpr uint16_t kEventLeanAxis = 38;
  static constexpr uint16_t kEventStickX = 81;
  static constexpr uint16_t kEventStickY = 82;
  static constexpr uint16_t kEventPointerYaw = 83;
  static constexpr uint16_t kEventPointerPitch = 84;

  explicit PlayerExtension(Player* player) : m_player(player) {}
  virtual ~PlayerExtension() = default;

  // Turn input for the frame: pitch from the pointer's pitch, yaw from the pointer
  // while aiming or in strafe mode, else from the stick; nothing while the player is
  // locked or its turning is; zero in the locked free look.
  void DetermineRevolutionPitchAndYaw(int port, float& pitch, float& yaw);
  // Movement input: the stick (forward up, strafe right); while aiming with the zoom
  // modifier held, the stick zooms instead.
  void DetermineRevolutionForwardAndStrafe(int port, float& forward, float& strafe);
  // Lean from the lean axis; peek from how far the view pitch lies from the pointer's.
  void DetermineRevolutionLeanAndPeek(int port, float& lean, float& peek);
  // Stores the lean input unless a breath is held (and the player is not woozy).
  void SetPlayerLeanInput(float lean, float peek);
  // Steps the centre-view double press; the pitch input it asks for (see the .cpp).
  float DeterminePitchValueIfResetting(int port);
  // The aiming limits around where the pointer aims: the direction the model in hand
  // finds under the pointer, turned into yaw and pitch offsets from the camera's
  // forward (with `fine`, a tenth of them, and none within the weapon's minimum radius
  // of the screen's aim centre), scaled by the field of view over the weapon's; the
  // limits reach 35 degrees either side and 20 up and down from the centre, shared
  // out by where the crosshair sits on the screen. Nothing without a camera or a model
  // in hand.
  void CalculateAimingLimits(bool fine);
  // Turns the weapon matrix (the arms' local matrix under the player's node) 0.744103
  // of the way toward where the player aims, about the camera joint: the pointer's
  // direction, or on a mounted gun the gun's firing direction about the sight joint.
  // Nothing while an in-context scene holds the player, or without a camera or a
  // model in hand.
  void AdjustWeaponAimMatrix(CMatrix& weapon);
  bool IsInsideMinimumRadius() const { return m_insideMinimumRadius; }
  // Resets the aim state once the field of view is back at the tuning's default.
  void ExitAimMode();
  // The strength of a grenade throw from the remote's recent motion (the port's
  // gesture history, newest first), then the arms' throw (event 101); only with the
  // hand grenade in hand.
  void ThrowGrenade();
  float GetThrowStrength() const { return m_throwStrength; }
  // The throw's strength 0 to 1 from accelerations, newest first (g): past the newest
  // samples that do not fall, the first peak of the projection onto (0, 50, -100)
  // within 50 samples is the magnitude (650 when there is none); 300 gives 0 and 650
  // gives 1.
  static float ThrowStrength(const CVector3* newestFirst, int count);
  // Breath: held at most 4 s while aiming, then 4 s woozy. Real time, not game ticks.
  void AdjustHoldingBreath(bool holding);

  bool IsTurnLocked() const { return m_turnLocked; }
  void SetTurnLocked(bool locked) { m_turnLocked = locked; }
  bool IsAimModeEnded() const { return m_aimModeEnded; }
  const float* GetLeanInput() const { return m_leanInput; }
  float GetRawLeanValue() const { return m_rawLeanValue; }
  int GetRecentreState() const { return m_recentreState; }
  bool IsHoldingBreath() const { return m_breathStamp != 0; }
  bool IsWoozy() const { return m_woozyStamp != 0; }
  // The share of the aim the weapon model turns toward.
  static constexpr float kWeaponAimShare = 0.744103f;
  // The aiming limits: yaw centre, minimum, maximum; pitch centre, minimum, maximum.
  const float* GetAimingLimits() const { return m_aimingLimits; }
  // The player's three fire axes: a mounted gun's model writes its fire-point joint's
  // barrel, right and up axes (world) each frame it is held; zero until then.
  void SetFireAxes(const CVector3& barrel, const CVector3& right, const CVector3& up);
  const CVector3* GetFireAxes() const { return m_fireAxes; }
  // For tests: the clock the breath timers read (nanoseconds; 0 means the host's).
  static void SetBreathClockForTest(int64_t (*clock)());

 private:
  float Value(int port, uint16_t event) const;
  // The pointer of the player's port in the player's own view (a split screen's view
  // starts at its corner); false without a port.
  bool PointerInView(CVector2& pointer) const;

  Player* m_player;
  bool m_turnLocked = false;
  float m_leanInput[3] = {0.0f, 0.0f, 0.0f};
  float m_rawLeanValue = 0.0f;
  float m_recentreTimer = 0.0f;
  int m_recentreState = 0;
  float m_pitchOnEnteringAim = 0.0f;
  float m_aimingLimits[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  CVector3 m_fireAxes[3] = {CVector3(0.0f, 0.0f, 0.0f), CVector3(0.0f, 0.0f, 0.0f), CVector3(0.0f, 0.0f, 0.0f)};
  bool m_insideMinimumRadius = false;
  float m_throwStrength = 0.0f;
  bool m_aimModeEnded = true;
  // Breath stamps (host nanoseconds, 0 = not running).
  int64_t m_breathStamp = 0;
  int64_t m_woozyStamp = 0;
};
