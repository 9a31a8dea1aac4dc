/*
 * Each group of HUD objects has a timer that drives its alpha. Update compares the player's state
 * with the copy kept from the previous check, and ShowElement restarts the timer of a group that
 * changed and sets its objects to full alpha. StepTimers then counts the timers down; between 0
 * and -1 second a group fades, and after that it is left alone. SetElementStatus writes the alpha
 * into the objects of the active display, while widgets that choose their own alpha can ask
 * DimmedAlpha.
 */
#include "ui/hud/HudVisibility.h"

#include "core/GameTicks.h"
#include "game/CGameSettings.h"
#include "objects/CWeapon.h"
#include "scene/IAvatarContext.h"
#include "ui/hud/CHeadsUpDisplay.h"
#include "ui/hud/Compass.h"
#include "ui/hud/PlayerStatusWidgets.h"

namespace {

// The objects of each group in the active display's main layer.
constexpr uint32_t kHealthObjects[] = {0x76931955, 0x05C22764, CHeadsUpDisplay::kVariationHiddenHealthId,
                                       0x893105B1, 0xF7BA1699, 0x6B2331F0,
                                       0x8C919E12, 0xF40D74C9, 0x233B7510};
constexpr uint32_t kAmmoObjects[] = {0x0BAF0A54, 0xA2BDE033};
constexpr uint32_t kGrenadeObjects[] = {0xE72CC53F, 0x223CDAEF};
constexpr uint32_t kMedkitObjects[] = {0x3B09219E, 0xE2B2B87E};
// A group is at rest below this many seconds.
constexpr float kAtRest = -1.0f;

// Clip and reserve are summed so that moving rounds from one to the other does not count as a
// change: 10 + 50 and 30 + 30 both give 60. No weapon counts as 0.
int32_t ClipAndReserve(const CWeapon* weapon) {
  return weapon != nullptr ? weapon->GetClip() + weapon->GetReserve() : 0;
}

}  // namespace

void HudVisibility::Initialize() {
  for (eHUDElement element : {kHealth, kAmmo, kGrenades, kMedkits, kStance}) ShowElement(element, kShowSeconds);
}

void HudVisibility::ShowElement(eHUDElement element, float seconds) {
  if (element < 0 || element >= kElementCount) return;
  // The timer is set even when there is no active display; in that case SetElementStatus changes
  // no objects.
  m_timer[element] = seconds;
  SetElementStatus(element, true);
}

void HudVisibility::Update(float dt) {
  if (!m_bEnabled) return;
  CHeadsUpDisplay* hud = CHeadsUpDisplay::sm_pActiveHUD;
  // The check runs before the timers step, so a group that changed this frame starts from its full
  // ten seconds. Without a player the timers still run down.
  if (hud != nullptr && hud->GetPlayer() != nullptr) CheckStatistics(*hud->GetPlayer());
  StepTimers(dt);
}

void HudVisibility::CheckStatistics(const IAvatarContext& player) {
  bool changed[kElementCount] = {};
  const float health = player.GetHealth();
  const int32_t medkits = player.GetMedicalKitCount();
  const CWeapon* weapon = player.GetCurrentWeapon();
  const CWeapon* grenade = player.GetGrenadeWeapon();
  const int32_t ammo = ClipAndReserve(weapon);
  const int32_t grenades = ClipAndReserve(grenade);
  const int32_t stance = player.GetStanceIndex();
  changed[kHealth] = health != m_health;
  changed[kMedkits] = medkits != m_medkits;
  changed[kAmmo] = ammo != m_ammo;
  changed[kGrenades] = grenades != m_grenades;
  changed[kStance] = stance != m_stance;
  // A switch of weapon counts even if the new one holds the same number of rounds. It wakes the
  // grenade group when the new weapon is the grenade, and the ammunition group otherwise,
  // including when the player now has no weapon.
  if (weapon != m_weapon) changed[weapon != nullptr && weapon == grenade ? kGrenades : kAmmo] = true;
  // The copies are renewed on every check, so one change restarts a timer once and not on each
  // later frame.
  m_health = health;
  m_medkits = medkits;
  m_ammo = ammo;
  m_grenades = grenades;
  m_weapon = weapon;
  m_stance = stance;
  for (eHUDElement element : {kHealth, kAmmo, kGrenades, kMedkits, kStance}) {
    if (changed[element]) ShowElement(element, kShowSeconds);
  }
}

void HudVisibility::StepTimers(float dt) {
  const float seconds = dt * kSecondsPerTick;
  for (int element = 0; element < kElementCount; ++element) {
    // A timer stops at the first value at or below -1. That last step still passes through
    // SetElementStatus, which leaves the group at its lowest alpha, and later frames skip it.
    if (!(m_timer[element] > kAtRest)) continue;
    m_timer[element] -= seconds;
    if (m_timer[element] <= 0.0f) SetElementStatus(static_cast<eHUDElement>(element), false);
  }
}

int HudVisibility::GetElementCurrentInactiveAlpha(eHUDElement element) const {
  if (element < 0 || element >= kElementCount) return kInactiveAlphaLow;
  // The clamp holds the level at 1 while the timer is positive and at 0 once it has passed -1. At
  // -0.5 the level is 0.5, giving 75 + 90 = 165.
  float level = 1.0f + m_timer[element];
  if (level < 0.0f) level = 0.0f;
  if (level > 1.0f) level = 1.0f;
  return kInactiveAlphaLow + static_cast<int>(static_cast<float>(kInactiveAlphaSpan) * level);
}

int HudVisibility::DimmedAlpha(eHUDElement element, int normal) {
  CHeadsUpDisplay* hud = CHeadsUpDisplay::sm_pActiveHUD;
  if (hud == nullptr || g_GameSettings.IsMultiplayer()) return normal;
  const HudVisibility& visibility = hud->GetVisibility();
  // The range tests stand before the timer read, so an element outside the enum never indexes the
  // array.
  if (!visibility.m_bEnabled || element < 0 || element >= kElementCount || visibility.m_timer[element] > 0.0f) {
    return normal;
  }
  return visibility.GetElementCurrentInactiveAlpha(element);
}

void HudVisibility::SetElementAlpha(HudObject* object, int alpha) {
  // Callers pass lookup results straight in, so an object missing from the layout arrives here as
  // null and is skipped.
  if (object == nullptr) return;
  object->m_color.a = static_cast<uint8_t>(alpha);
  object->m_bChanged = true;
}

void HudVisibility::SetElementStatus(eHUDElement element, bool active) {
  if (element < 0 || element >= kElementCount) return;
  CHeadsUpDisplay* hud = CHeadsUpDisplay::sm_pActiveHUD;
  if (hud == nullptr) return;
  // The inactive alpha is worked out from the group's timer, so the timer has to be updated before
  // this call, as StepTimers does.
  const int alpha = active ? 255 : GetElementCurrentInactiveAlpha(element);
  HudManager& main = hud->GetMainManager();
  const auto setAll = [&](const auto& ids) {
    for (uint32_t id : ids) SetElementAlpha(main.GetObject(static_cast<int>(id)), alpha);
  };
  switch (element) {
    case kHealth:
      SetElementAlpha(hud->GetCompass(), alpha);
      SetElementAlpha(hud->GetCommandIcons(), alpha);
      setAll(kHealthObjects);
      return;
    case kAmmo: setAll(kAmmoObjects); return;
    case kGrenades: setAll(kGrenadeObjects); return;
    case kStance: SetElementAlpha(hud->GetStanceIndicator(), alpha); return;
    case kMedkits: setAll(kMedkitObjects); return;
    default: return;
  }
}
