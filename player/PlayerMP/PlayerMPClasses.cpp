// The multiplayer player's class upgrades, class changes and gear packs: the
// weapons a class power-up or a gear pack puts in his slots, and the prompts that
// offer the next class and a gear pack lying at his feet.
#include <cstdint>
#include <iterator>

#include "core/Print.h"
#include "core/StringTable.h"
#include "objects/CStaticObject.h"
#include "objects/CWeapon.h"
#include "objects/DumpObjects.h"
#include "objects/StaticObjectFactory.h"
#include "platform/arena/ConsoleAddress.h"
#include "player/Player/CSAList.h"
#include "player/PlayerMP/PlayerMP.h"
#include "player/interfaces/PlayerSteps.h"
#include "player/tuning/PlayerTuning.h"
#include "player/weapon/PlayerWeaponObject.h"
#include "render/CCamera.h"
#include "scriptobjects/BSUtil.h"

namespace {

// The cartridges that mean "as many as the old weapon held at most".
constexpr int kOldMaximum = -1;

// A missing string becomes an empty one because the result is printed with %s, which must not be
// given null.
const char* TypeText(uint32_t type) {
  const char* text = System::StringTable::Find(type);
  return text != nullptr ? text : "";
}

// The class's name in the string table; empty for the general and unknown classes.
const char* ClassText(int32_t mpClass) {
  if (mpClass < 0 || mpClass >= static_cast<int32_t>(std::size(PlayerMP::kClassTexts))) return "";
  const char* text = System::StringTable::Find(PlayerMP::kClassTexts[mpClass]);
  return text != nullptr ? text : "";
}

// Accepts 0 up to kNumClasses - 1. TakeGearPack uses it to refuse a pack's number before it
// becomes the player's class.
bool IsPlayableClass(int32_t mpClass) { return mpClass >= 0 && mpClass < PlayerTuning::kNumClasses; }

}  // namespace

// ---------------------------------------------------------------- class upgrades

void PlayerMP::UpgradeClass() {
  // Only marks the upgrade. UpdateWeapons hands out the weapons later, and m_classUpgraded stays
  // set until TakeGearPackWeapons clears it.
  m_classUpgraded = true;
  m_upgradePending = true;
}

void PlayerMP::UpdateWeapons() {
  Player::UpdateWeapons();
  const PlayerWeaponObject* held = GetCurrentPlayerWeapon();
  // The request stays pending over as many updates as it takes until a weapon is held and ready.
  if (!m_upgradePending || held == nullptr || !held->HasStateFlag(PlayerWeaponObject::kReadyFlag)) return;
  // Cleared before the class block is looked up, so a class without a block loses the request
  // instead of retrying on every update.
  m_upgradePending = false;
  const PlayerClassTuning* block = ClassBlock();
  if (block == nullptr) return;
  const uint32_t* weapons = block->weapons[LoadoutSide()];
  // A zero entry means the class has no upgrade for that slot, and the old weapon stays.
  if (weapons[PlayerClassTuning::kWeaponUpgrade1] != 0) UpgradeWeapon(weapons[PlayerClassTuning::kWeaponUpgrade1], true, kOldMaximum);
  if (weapons[PlayerClassTuning::kWeaponUpgrade2] != 0) UpgradeWeapon(weapons[PlayerClassTuning::kWeaponUpgrade2], false, kOldMaximum);
  if (weapons[PlayerClassTuning::kGrenadeUpgrade] != 0) UpgradeGrenade(weapons[PlayerClassTuning::kGrenadeUpgrade]);
}

// Has two paths: a weapon in hand is exchanged through the inventory's switch, one put away is
// replaced directly in its slot.
void PlayerMP::UpgradeWeapon(uint32_t type, bool primary, int ammo) {
  PlayerWeaponObject* old = primary ? Inventory().GetPrimary() : Inventory().GetSecondary();
  const uint32_t oldType = old != nullptr ? old->GetDefinitionCrc() : 0u;
  SysPrintMsg("upgrading from %s to %s\n", TypeText(oldType), TypeText(type));
  // A weapon the player already has is left alone, so its ammunition is not topped up either.
  if (type == 0 || oldType == type) return;
  const CWeapon* oldWeapon = old != nullptr ? old->GetWeapon() : nullptr;
  // The marker is resolved before the inventory sees it: an old weapon with a maximum of 120 gives
  // the new one 120, and no old weapon gives 0.
  if (ammo == kOldMaximum) ammo = oldWeapon != nullptr ? oldWeapon->GetMaxAmo() : 0;
  if (old != nullptr && old == GetCurrentPlayerWeapon()) {
    // The new weapon is switched to; on the switch it takes the old one's slot.
    if (Inventory().Add(type, ammo) == nullptr) return;
    if (CWeapon* weapon = old->GetWeapon()) weapon->StopFiring();
    // Switch takes no type, so the wanted one is requested first. The old weapon has already
    // stopped firing by then.
    Inventory().SetRequested(type);
    Inventory().Switch();
    Inventory().SetForcedEquip(true);
    return;
  }
  // Put away: the new weapon takes the old one's place, hidden (an empty slot takes
  // a new weapon).
  PlayerWeaponObject* model = old != nullptr ? Inventory().Replace(*old, type, ammo) : Inventory().Add(type, ammo);
  if (model == nullptr) return;
  // No switch runs on this path, so the slot is set by hand.
  if (primary) {
    Inventory().SetPrimary(model);
  } else {
    Inventory().SetSecondary(model);
  }
  model->SetStateFlags(PlayerWeaponObject::kLoweredFlag);
}

// Follows the same two paths as UpgradeWeapon but carries the count over: a clip of 1 and a
// reserve of 3 are still 1 and 3 on the new grenade. With no old grenade both are 0.
void PlayerMP::UpgradeGrenade(uint32_t type) {
  PlayerWeaponObject* old = GetGrenadePlayerWeapon();
  if (type == 0 || (old != nullptr && old->GetDefinitionCrc() == type)) return;
  // Both counts are read before Replace puts the new grenade in the old one's place.
  const int clip = old != nullptr ? old->GetClip() : 0;
  const int reserve = old != nullptr ? old->GetReserve() : 0;
  if (old != nullptr && old == GetCurrentPlayerWeapon()) {
    PlayerWeaponObject* model = Inventory().Add(type, clip + reserve);
    if (model == nullptr) return;
    // Add was given only the sum, so the split between clip and reserve is set again here.
    model->SetAmmo(clip, reserve);
    if (CWeapon* weapon = old->GetWeapon()) weapon->StopFiring();
    Inventory().SetRequested(type);
    Inventory().SwitchGrenade();
    Inventory().SetForcedEquip(true);
    return;
  }
  PlayerWeaponObject* model = old != nullptr ? Inventory().Replace(*old, type, clip + reserve) : Inventory().Add(type, 0);
  if (model == nullptr) return;
  model->SetAmmo(clip, reserve);
  Inventory().SetGrenade(model);
  model->SetStateFlags(PlayerWeaponObject::kLoweredFlag);
}

void PlayerMP::TakeGearPackWeapons() {
  m_classUpgraded = false;
  const PlayerClassTuning* block = ClassBlock();
  if (block == nullptr) return;
  const int side = LoadoutSide();
  const uint32_t* weapons = block->weapons[side];
  const int32_t* ammunition = block->ammunition[side];
  // The class's starting ammunition is used here, not the old weapon's maximum. A table value of
  // -1 would be taken for kOldMaximum.
  if (weapons[PlayerClassTuning::kWeapon1] != 0) UpgradeWeapon(weapons[PlayerClassTuning::kWeapon1], true, ammunition[PlayerClassTuning::kStartAmmoWeapon1]);
  if (weapons[PlayerClassTuning::kWeapon2] != 0) UpgradeWeapon(weapons[PlayerClassTuning::kWeapon2], false, ammunition[PlayerClassTuning::kStartAmmoWeapon2]);
  // Needs no test for zero, as UpgradeGrenade refuses type 0 itself.
  UpgradeGrenade(weapons[PlayerClassTuning::kGrenade]);
}

// ---------------------------------------------------------------- gear packs

void PlayerMP::TakeGearPack(const PickupInfo& pickup) {
  const int32_t packClass = pickup.amount;
  if (!IsPlayableClass(packClass)) return;
  // A pack of the player's own class only refills the primary and secondary weapons; grenades,
  // health and class stay as they are.
  if (packClass == m_class) {
    CCamera* camera = GetCamera();
    const auto flashHudObject = kestrel::player::g_steps.flashHudObject;
    if (camera != nullptr && flashHudObject != nullptr) flashHudObject(*camera, kAmmoResupplyIcon, kGearPackIconFade);
    for (CWeapon* weapon : {GetPrimaryWeapon(), GetSecondaryWeapon()}) {
      if (weapon != nullptr) weapon->AddAmo(kGearPackRefill, false);
    }
    return;
  }
  const float healthBefore = GetHealth();
  const PlayerWeaponObject* grenade = GetGrenadePlayerWeapon();
  const int clip = grenade != nullptr ? grenade->GetClip() : 0;
  const int reserve = grenade != nullptr ? grenade->GetReserve() : 0;
  // Kept apart from the counts, because a player whose grenades were used up (0 and 0) must get 0
  // and 0 back, while one without a grenade weapon keeps what the change gives him.
  const bool hadGrenades = grenade != nullptr;
  // The class changes first, since TakeGearPackWeapons looks up the class block afresh.
  ChangeClass(packClass);
  TakeGearPackWeapons();
  if (PlayerWeaponObject* grenades = GetGrenadePlayerWeapon(); grenades != nullptr && hadGrenades) {
    grenades->SetAmmo(clip, reserve);
  }
  // Health is only ever lowered to the old value: 60 before and 100 after goes back to 60, but 60
  // before and 40 after stays 40.
  if (healthBefore < GetHealth()) Health().Set(healthBefore);
}

void PlayerMP::HandleGearPackCSA(const CSAEntry* prompt) {
  SceneNode* owner = prompt != nullptr ? prompt->GetOwner() : nullptr;
  CStaticObject* object = owner != nullptr ? SceneNodeCast<CStaticObject>(owner) : nullptr;
  if (object == nullptr) return;
  PickupInfo info;
  DumpObject* dump = HitDumpObject(object, &info);
  const PlayerWeaponObject* held = GetCurrentPlayerWeapon();
  // Returning here leaves both prompt and pack in place, so the player can try again once his
  // weapon is ready.
  if (dump == nullptr || held == nullptr || !held->HasStateFlag(PlayerWeaponObject::kReadyFlag)) return;
  RemoveCSA(prompt->id);
  TakeGearPack(info);
  // The owner is told before the pack is marked for destruction.
  if (dump->owner != nullptr) {
    BSObjectTriggerEvent(dump->owner, kEventGearPackTaken, this, nullptr);
  }
  MarkDumpObjectForDestruction(dump);
}

// ---------------------------------------------------------------- class changes

int32_t PlayerMP::NextClass(int32_t mpClass) { return mpClass >= 0 && mpClass < kClassRifleman ? mpClass + 1 : 0; }

// Steps to the next class and gives its weapons. From kClassRifleman the step wraps round to class
// 0; the general class takes no part.
void PlayerMP::HandleClassChangeCSA(const CSAEntry*) {
  if (m_class == kClassGeneral) return;
  const float healthBefore = GetHealth();
  ChangeClass(NextClass(m_class));
  // Set back whether the change raised or lowered it, unlike in TakeGearPack.
  Health().Set(healthBefore);
  TakeGearPackWeapons();
  // Old and new prompt share one id, so the removal has to come first; the other way round it
  // would name the prompt just added.
  RemoveNextClassChangeCSA();
  AddNextClassChangeCSA();
}

void PlayerMP::AddNextClassChangeCSA() {
  if (m_class == kClassGeneral) return;
  // The id is the player's console address, and RemoveNextClassChangeCSA must build it in the same
  // way to find the prompt.
  CSAEntry prompt(static_cast<int32_t>(kestrel::ToConsole(this)), kClassChangePriority, ClassText(NextClass(m_class)),
                  CSAEntry::CSAGetIconCRC(kPromptClassChange), true, false, kPromptClassChange, GetPosition(),
                  CVector3(0.0f, 1.0f, 0.0f), 0.0f, GetScriptObject());
  prompt.SetOwner(this);
  AddCSA(prompt);
}

void PlayerMP::RemoveNextClassChangeCSA() { RemoveCSA(static_cast<int32_t>(kestrel::ToConsole(this))); }
