#pragma once
// The control context that turns one controller port's input into the local player's
// actions, once a frame: the player hands itself to PreUpdate before its own update
// and to PostUpdate after it. It reads the port's event values from the input
// manager, the simulated gestures (stance up and down, the running motion) and the
// pointer-derived turn and movement of the player's extension, writes the player's
// movement and look input and calls its actions (aim, stance, fire, melee, throw, reload,
// weapon switch, scope, sprint, prompts). Main thread.

#include <cstdint>

#include "core/ClassAllocation.h"
#include "vehicles/IControlContext.h"

class Player;
class IMultiplayerPlayer;

class CPlayerController : public IControlContext {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  // Input events read (the port's event table).
  static constexpr uint16_t kEventSprint = 8;
  static constexpr uint16_t kEventSprintSecond = 9;
  static constexpr uint16_t kEventStanceUp = 10;
  static constexpr uint16_t kEventStanceDown = 11;
  static constexpr uint16_t kEventAction = 12;
  static constexpr uint16_t kEventSquadShow = 13;
  static constexpr uint16_t kEventSquadConfirm = 14;
  static constexpr uint16_t kEventFire = 15;
  static constexpr uint16_t kEventReload = 16;
  static constexpr uint16_t kEventAim = 17;
  static constexpr uint16_t kEventNextWeapon = 20;
  static constexpr uint16_t kEventToggleScope = 21;
  static constexpr uint16_t kEventMelee = 23;
  static constexpr uint16_t kEventCentreView = 24;
  static constexpr uint16_t kEventGrenade = 27;
  static constexpr uint16_t kEventMedkit = 28;
  static constexpr uint16_t kEventRally = 29;
  static constexpr uint16_t kEventZoomIn = 30;
  static constexpr uint16_t kEventZoomOut = 31;
  static constexpr uint16_t kEventJump = 32;
  static constexpr uint16_t kEventThrowGrenade = 33;
  static constexpr uint16_t kEventJumpLevelAction = 87;
  static constexpr uint16_t kEventLeanEnable = 36;
  static constexpr uint16_t kEventHoldBreath = 37;
  static constexpr uint16_t kEventMeleeGesture = 42;
  // Multiplayer: the intent menu opened and closed, and the intent in directions 0 to
  // 3. The key that opens the menu is also direction 0's: its first press opens the
  // menu, a press while it is open picks direction 0.
  static constexpr uint16_t kEventIntentOpen = 43;
  static constexpr uint16_t kEventIntentClose = 44;
  static constexpr uint16_t kEventIntentFirst = 45;
  static constexpr int kIntentDirections = 4;
  static constexpr uint16_t kEventPromptHold = 86;
  // The Nunchuk's sideways acceleration (g) beyond which the zoom gesture zooms: in
  // when negative, out when positive.
  static constexpr float kNunchukZoomThreshold = 0.45f;

  explicit CPlayerController(int port);

  // Stores the port and applies the player's control scheme to it: the multiplayer
  // player's in a multiplayer game, else the profile's.
  void SetControllerID(int id) override;
  int GetControllerID() const override { return m_controllerId; }
  void PreUpdate(IControlled* controlled, float frames) override;
  void PostUpdate(IControlled* controlled) override;
  // Counts the time the yaw input stays beyond 0.95 (not at it); full deflection once
  // that exceeds the tuning's ramp time.
  void CheckForFullDeflection(float yaw, float frames);

  float GetPitchInput() const { return m_pitchInput; }
  float GetYawInput() const { return m_yawInput; }
  float GetFullDeflectionTime() const { return m_fullDeflectionTime; }
  bool IsFullDeflection() const { return m_fullDeflection; }
  bool IsPromptInputHeld() const { return m_promptInputHeld; }

  // The communication-intent menu's input: opened or closed, else a direction.
  void PreUpdateCommIntent(IMultiplayerPlayer& player);

 private:
  // The event's value; while the player aims through a sniper scope, an event the
  // control scheme does not allow in its mode reads 0.
  int32_t Value(uint16_t event) const;
  // On a jump level before the drop sequence is done the action button is all that is
  // read: true when the frame ends there.
  bool HandleJumpLevelAction(Player& player);
  // Fire, melee, zoom and throw.
  void UpdateAttacks(Player& player);
  // Medkit, rally mode, reload, centre view, the next weapon and the scope.
  void UpdateItemsAndWeapons(Player& player);
  // The melee button, or the melee gesture while the port uses it, strikes.
  void UpdateMelee(Player& player);
  // The zoom buttons, then the Nunchuk's zoom gesture.
  void UpdateZoom(Player& player);
  // The grenade button: a rifle grenade onto a launcher, else the next grenade.
  void UpdateGrenadeButton(Player& player);
  void UpdateStance(Player& player, bool stanceUpRequest);
  void UpdateSprint(Player& player, float frames);
  // The sprint input released: the sprint ends and its speed runs down.
  void ReleaseSprint(Player& player, float frames);
  // While the view's cinematic letterbox is not off nothing is read: the inputs are
  // zeroed and a sprint ends. True when the frame ends there.
  bool HoldForLetterBox(Player& player, float frames);
  // The single player's squad command, or the multiplayer player's intent.
  void UpdateSquadOrIntent(Player& player);

  int m_controllerId = 0;
  float m_pitchInput = 0.0f;
  float m_yawInput = 0.0f;
  float m_fullDeflectionTime = 0.0f;
  bool m_fullDeflection = false;
  bool m_promptInputHeld = false;
  // Set for the frame while the player aims through a sniper scope.
  bool m_scopeRestricted = false;
};
