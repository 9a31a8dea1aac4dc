// Cartridges lying in the world: an ammunition box fills one of the player's two guns
// (the level's ammunition table draws which; the other gun when that one is full), a
// grenade pickup the grenades. What a weapon takes is a number of clips, within its
// capacity less one clip; the taken and full messages name the weapon.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "core/StringTable.h"
#include "game/PlayerWeaponIds.h"
#include "game/Services.h"
#include "objects/CStaticObject.h"
#include "objects/CWeapon.h"
#include "objects/StaticObjectFactory.h"
#include "player/Player/ContextSound.h"
#include "player/Player/PickupTexts.h"
#include "player/Player/Player.h"
#include "player/interfaces/PlayerSteps.h"
#include "render/CCamera.h"

namespace {

// Guns whose cartridges an ammunition box never gives: the other gun gets them.
constexpr uint32_t kBoxExcludedGuns[] = {PlayerWeaponId::kKills28, PlayerWeaponId::kUncountedGun};
// Message ids of the string table and their fallback.
constexpr uint32_t kTextOneGrenadeTaken = 0x7B596132;
constexpr uint32_t kTextGrenadesTaken = 0xD891052F;
constexpr uint32_t kTextOneCartridgeTaken = 0x141F9DAE;
constexpr uint32_t kTextCartridgesTaken = 0xFE3E7615;
constexpr uint32_t kTextAmmunitionFull = 0x5BFD085C;
constexpr const char* kFallbackAmmunitionTaken = "zzzAmmo picked up";

bool ExcludedFromBoxes(uint32_t gun) {
  return std::find(std::begin(kBoxExcludedGuns), std::end(kBoxExcludedGuns), gun) != std::end(kBoxExcludedGuns);
}

uint32_t CrcOf(const PlayerWeaponObject* model) { return model != nullptr ? model->GetDefinitionCrc() : 0u; }

}  // namespace

int Player::GiveCartridges(PlayerWeaponObject& model, int count) {
  CWeapon* weapon = model.GetWeapon();
  if (weapon == nullptr || count <= 0) return 0;
  const int room = weapon->GetMaxAmo() - weapon->GetProperties().clipSize - weapon->GetReserve();
  const int amount = std::min(count, room);
  if (amount <= 0) return 0;
  weapon->AddAmo(static_cast<int16_t>(std::min(amount, 0x7FFF)), &model == m_inventory.GetCurrent());
  return amount;
}

void Player::ShowCartridgesTaken(const PlayerWeaponObject& model, int count) {
  const bool grenades = &model == m_inventory.GetGrenade();
  char number[16];
  std::snprintf(number, sizeof number, "%d", count);
  const char* text =
      count == 1 ? System::StringTable::FormatLocalizedString(grenades ? kTextOneGrenadeTaken : kTextOneCartridgeTaken,
                                                              model.GetWeaponName())
                 : System::StringTable::FormatLocalizedString(grenades ? kTextGrenadesTaken : kTextCartridgesTaken,
                                                              number, model.GetWeaponName());
  CCamera* camera = GetCamera();
  if (camera != nullptr && kestrel::player::g_steps.showMessage != nullptr) {
    kestrel::player::g_steps.showMessage(*camera, 0, text != nullptr ? text : kFallbackAmmunitionTaken, 0u);
  }
  PlaySound(ContextSound::kCartridgesTaken);
}

bool Player::HitAmmoPickup(const CStaticObject* object, const PickupInfo& info, bool newContact) {
  const bool grenades = info.kind == StaticObjectFactory::kPickupGrenades;
  PlayerWeaponObject* target = nullptr;
  PlayerWeaponObject* fallback = nullptr;
  if (grenades) {
    target = m_inventory.GetGrenade();
  } else if (ExcludedFromBoxes(CrcOf(m_inventory.GetPrimary())) || ExcludedFromBoxes(CrcOf(m_inventory.GetSecondary()))) {
    target = ExcludedFromBoxes(CrcOf(m_inventory.GetPrimary())) ? m_inventory.GetSecondary() : m_inventory.GetPrimary();
  } else {
    const uint32_t side = object != nullptr && object->IsAxisDrop() ? kestrel::game::kDropSideAxis
                                                                    : kestrel::game::kDropSideAllied;
    const auto primary = static_cast<int32_t>(CrcOf(m_inventory.GetPrimary()));
    const auto secondary = static_cast<int32_t>(CrcOf(m_inventory.GetSecondary()));
    const auto draw = kestrel::game::g_services.levelRandomAmmo;
    const int32_t named = draw != nullptr ? draw(side, primary, secondary) : primary;
    target = named == primary ? m_inventory.GetPrimary() : m_inventory.GetSecondary();
    fallback = target == m_inventory.GetPrimary() ? m_inventory.GetSecondary() : m_inventory.GetPrimary();
  }
  const CWeapon* targetWeapon = target != nullptr ? target->GetWeapon() : nullptr;
  // The box's count comes from level data: the product is held within an int, and the
  // weapon's room bounds what is taken.
  const int64_t clips = targetWeapon != nullptr ? int64_t{info.amount} * targetWeapon->GetProperties().clipSize : 0;
  const int amount = static_cast<int>(std::clamp<int64_t>(clips, 0, std::numeric_limits<int32_t>::max()));
  PlayerWeaponObject* filled = target;
  int added = target != nullptr ? GiveCartridges(*target, amount) : 0;
  if (added == 0 && fallback != nullptr && fallback != target) {
    filled = fallback;
    added = GiveCartridges(*fallback, amount);
  }
  if (added > 0) {
    ShowCartridgesTaken(*filled, added);
    return true;
  }
  if (newContact) ShowTextMessage(grenades ? PickupText::kGrenadesFull : kTextAmmunitionFull, PickupText::kFallbackAmmunitionFull, true);
  return false;
}
