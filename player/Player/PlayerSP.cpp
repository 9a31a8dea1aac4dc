/*
 * Attaches the player to a squad at game start, runs the squad marker's update each frame and
 * hands out the starting weapons. The squad name and the weapons both come from properties of
 * placed spawn triggers, but the trigger is chosen separately for each: GetSpawnTrigger for the
 * squad, a scan of the trigger list for the weapons. The two can therefore come from different
 * starts.
 */
#include "ai/squads/GpsManager.h"
#include "ai/squads/PlayerSquad.h"
#include "core/CRC32.h"
#include "player/Player/Player.h"
#include "player/Player/PlayerSP.h"
#include "scriptobjects/PlacedTriggerFields.h"
#include "scriptobjects/TriggerObject.h"

PlayerSP::~PlayerSP() { m_squadCommandMarker.Set(nullptr); }

void PlayerSP::Init_GameStart() {
  if (const TriggerObject* start = GetSpawnTrigger()) {
    const char* squadName = start->GetProperty().GetString(kSquadField);
    if (squadName != nullptr && squadName[0] != '\0') {
      // The lookup goes by the CRC of the name; an unknown squad skips only the attachment, and
      // the base start still runs.
      if (Gps* squad = GpsManager::Instance().GetSquad(ZQ::CRC32::CalcString(squadName))) {
        PlayerSquad::Instance()->AttachPlayerToSquad(squad);
      }
    }
  }
  Player::Init_GameStart();
}

void PlayerSP::PostUpdate(float frames) {
  Player::PostUpdate(frames);
  UpdateCSC(frames);
}

void PlayerSP::ResetInitialWeapons() {
  using namespace PlacedTriggerField;
  // The first player start that names a weapon.
  const FlexProp* fields = nullptr;
  for (TriggerObject* const* entry = GetTriggersBegin(); entry != GetTriggersEnd(); ++entry) {
    const FlexProp& property = (*entry)->GetProperty();
    // The extra weapon does not count here: a start that sets only that one is passed over.
    if ((*entry)->IsPlayerSpawnPoint() && (property.GetEnum(kStartPrimaryWeapon) != 0 ||
                                           property.GetEnum(kStartSecondaryWeapon) != 0 ||
                                           property.GetEnum(kStartGrenadeType) != 0)) {
      fields = &property;
      break;
    }
  }
  // Without such a start, the legs type and inventory stay as they were.
  if (fields == nullptr) return;
  SetLegsType(fields->GetEnum(kStartLegsType));
  const auto give = [this](uint32_t crc, int ammo) -> PlayerWeaponObject* {
    // A zero or undefined CRC yields null, so each weapon below is skipped independently of the
    // others.
    return crc != 0 && PlayerWeaponObject::FindDefinition(crc) != nullptr ? Inventory().Add(crc, ammo) : nullptr;
  };
  if (PlayerWeaponObject* primary = give(fields->GetEnum(kStartPrimaryWeapon), fields->GetInt(kStartAmmoWeapon1))) {
    Inventory().EquipInitial(*primary);
  }
  if (PlayerWeaponObject* secondary =
          give(fields->GetEnum(kStartSecondaryWeapon), fields->GetInt(kStartAmmoWeapon2))) {
    Inventory().SetSecondary(secondary);
    secondary->SetStateFlags(PlayerWeaponObject::kLoweredFlag);
  }
  if (PlayerWeaponObject* grenade = give(fields->GetEnum(kStartGrenadeType), fields->GetInt(kStartGrenadeCount))) {
    Inventory().SetGrenade(grenade);
    grenade->SetStateFlags(PlayerWeaponObject::kLoweredFlag);
  }
  // Added with 0 ammo and, unlike the secondary and grenade, assigned to no slot.
  if (PlayerWeaponObject* extra = give(fields->GetEnum(kStartExtraWeapon), 0)) {
    extra->SetStateFlags(PlayerWeaponObject::kLoweredFlag);
  }
}
