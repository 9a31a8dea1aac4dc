#pragma once
// The heads-up display's dimmer of element groups: five groups (health and navigation,
// weapon ammunition, grenades, stance, medical kits) show at full alpha while the
// player's state changes and sink to a lower alpha once it has been steady for ten
// seconds. It works only while enabled, and nothing enables it: after Initialize every
// group stays at full alpha. Main thread.

#include <cstdint>

#include "core/ClassAllocation.h"

class CWeapon;
class HudObject;
class IAvatarContext;

class HudVisibility {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  enum eHUDElement : int32_t { kHealth = 0, kAmmo = 1, kGrenades = 2, kStance = 3, kMedkits = 4, kElementCount = 5 };
  static constexpr float kShowSeconds = 10.0f;
  static constexpr int kInactiveAlphaLow = 75;   // the alpha a group sinks to
  static constexpr int kInactiveAlphaSpan = 180;  // 75 + 180 = full

  HudVisibility() = default;
  // Every group shown for ten seconds (0, 1, 2, 4, 3).
  void Initialize();
  void ShowElement(eHUDElement element, float seconds);
  // dt in frames: the statistics check, then the timers; nothing unless enabled.
  void Update(float dt);
  // The group's objects at full alpha when active, else at the inactive alpha.
  void SetElementStatus(eHUDElement element, bool active);
  // 75 + 180 x (1 + timer), truncated: 255 as the timer reaches 0, 75 at -1.
  int GetElementCurrentInactiveAlpha(eHUDElement element) const;
  static void SetElementAlpha(HudObject* object, int alpha);
  // The alpha a dimming widget of the group draws with: the group's inactive alpha,
  // or `normal` with no dimmer, a disabled one, in a multiplayer game or while the
  // group's timer runs.
  static int DimmedAlpha(eHUDElement element, int normal);
  float GetTimer(eHUDElement element) const { return m_timer[element]; }

  float m_timer[kElementCount] = {};  // seconds of full display left; below -1 at rest
  float m_health = 0.0f;
  float m_secondHealth = 0.0f;
  int32_t m_medkits = 0;
  int32_t m_ammo = 0;
  int32_t m_grenades = 0;
  const CWeapon* m_weapon = nullptr;  // compared only
  int32_t m_stance = 0;
  bool m_bEnabled = false;

 private:
  void CheckStatistics(const IAvatarContext& player);
  void StepTimers(float dt);
};
