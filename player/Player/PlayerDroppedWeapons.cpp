// Weapons lying in the world: a dropped copy of a gun the player carries gives its
// cartridges; any other offers a swap prompt, and the action button on it swaps the
// gun in hand for the dropped one, leaving the player's gun lying in its place with
// its cartridges (single player) to be picked up again.
#include <algorithm>
#include <cstring>

#include "core/CRC32.h"
#include "core/StringTable.h"
#include "game/CGameSettings.h"
#include "game/EventReceivers.h"
#include "objects/CStaticObject.h"
#include "objects/CWeapon.h"
#include "objects/DumpObjects.h"
#include "player/Player/PickupTexts.h"
#include "player/Player/Player.h"
#include "player/interfaces/PlayerSteps.h"
#include "render/CCamera.h"
#include "scriptobjects/BSObject.h"

namespace {

constexpr uint32_t kSwapPromptPriority = 8;
constexpr uint32_t kTextSwapPrompt = 0xF981FBCA;
constexpr const char* kFallbackSwapPrompt = "zzzPress Action to Swap Weapon";
constexpr uint32_t kTextDroppedWeaponFull = 0xA47568A5;
// The weapon model's script state while the gun is being put away.
constexpr const char* kSwappingOutState = "SwappingOut";

bool IsSwappingOut(const PlayerWeaponObject& model) {
  const BSObject* script = model.GetScriptObject();
  const IEventReceiver* machine = script != nullptr ? script->GetStateMachine(0) : nullptr;
  const char* state = machine != nullptr ? machine->GetStateName() : nullptr;
  return state != nullptr && std::strcmp(state, kSwappingOutState) == 0;
}

// The cartridges a dropped weapon still holds: its record's count, less what the
// player has taken from it.
int CartridgesLeft(const PickupInfo& info, const DumpObject* dump) {
  return dump != nullptr ? dump->remainingAmmo : info.amount;
}

}  // namespace

bool Player::HitDroppedWeapon(CStaticObject* object, const PickupInfo& info, DumpObject* dump, bool newContact) {
  const auto weapon = static_cast<uint32_t>(info.itemId);
  PlayerWeaponObject* held = m_inventory.GetByCRC(weapon);
  const bool inGunSlot = held != nullptr && (held == m_inventory.GetPrimary() || held == m_inventory.GetSecondary() || held == m_inventory.GetGrenade());
  const bool swap = (m_inventory.GetSecondary() == nullptr && held != m_inventory.GetPrimary()) ||
                    (m_inventory.GetPrimary() == nullptr && held != m_inventory.GetSecondary()) || !inGunSlot;
  if (swap) {
    OfferWeaponSwap(object, weapon, dump != nullptr ? dump->owner : nullptr, held);
    return false;
  }
  if (IsSwappingOut(*held)) return false;
  const int left = CartridgesLeft(info, dump);
  const int taken = GiveCartridges(*held, left);
  if (dump != nullptr) dump->remainingAmmo -= taken;
  if (taken > 0) {
    ShowCartridgesTaken(*held, taken);
  } else if (newContact && held == m_inventory.GetGrenade()) {
    ShowTextMessage(PickupText::kGrenadesFull, PickupText::kFallbackAmmunitionFull, true);
  } else if (newContact) {
    const char* text = System::StringTable::FormatLocalizedString(kTextDroppedWeaponFull, held->GetWeaponName());
    CCamera* camera = GetCamera();
    if (camera != nullptr && kestrel::player::g_steps.showMessage != nullptr) {
      kestrel::player::g_steps.showMessage(*camera, 0, text != nullptr ? text : PickupText::kFallbackAmmunitionFull,
                                           text != nullptr ? ZQ::CRC32::CalcString(text) : 0u);
    }
  }
  // A weapon whose last cartridge is taken (or that lay there empty) is picked up.
  return left - taken <= 0;
}

void Player::OfferWeaponSwap(CStaticObject* object, uint32_t weapon, BSObject* scriptObject,
                             const PlayerWeaponObject* held) {
  if (IsEnabled(kMountedGunFlag) || m_upgradeInProgress || m_inventory.GetCurrent() == nullptr ||
      !m_inventory.GetCurrent()->HasStateFlag(PlayerWeaponObject::kIdleFlag)) {
    return;
  }
  const char* name = held != nullptr ? held->GetWeaponName() : PlayerWeaponObject::GetWeaponName(weapon);
  const char* text = System::StringTable::FormatLocalizedString(kTextSwapPrompt, name != nullptr ? name : "");
  const CVector3 position = object != nullptr ? object->GetPosition() : GetPosition();
  CSAEntry prompt(static_cast<int32_t>(weapon), kSwapPromptPriority, text != nullptr ? text : kFallbackSwapPrompt,
                  CSAEntry::kDroppedWeaponIcon, true, false, CSAEntry::kTypeDroppedWeapon, position,
                  CVector3(0.0f, 1.0f, 0.0f), 0.0f, scriptObject);
  prompt.SetOwner(object);
  AddCSA(prompt);
}

void Player::HandleDroppedWeaponCSA(const CSAEntry* entry) {
  if (entry == nullptr || IsEnabled(kSprintingFlag) || m_inventory.GetCurrent() == nullptr ||
      !m_inventory.GetCurrent()->HasStateFlag(PlayerWeaponObject::kIdleFlag)) {
    return;
  }
  SceneNode* owner = entry->GetOwner();
  CStaticObject* object = owner != nullptr ? SceneNodeCast<CStaticObject>(owner) : nullptr;
  PickupInfo info;
  DumpObject* dump = object != nullptr ? HitDumpObject(object, &info) : nullptr;
  if (dump == nullptr) return;
  RemoveCSA(entry->id);
  const auto weapon = static_cast<uint32_t>(info.itemId);
  PlayerWeaponObject* taken = m_inventory.Add(weapon, 0);
  if (taken == nullptr) return;
  // The gun in hand is left where the taken weapon lay, with what it holds.
  CWeapon* inHand = GetCurrentWeapon();
  const int cartridges = inHand != nullptr ? inHand->GetClip() + inHand->GetReserve() : 0;
  if (cartridges > 0 && m_inventory.GetSecondary() != nullptr) {
    const uint32_t gun = m_inventory.GetCurrent()->GetDefinitionCrc();
    inHand->Empty();
    if (!g_GameSettings.IsMultiplayer()) {
      CreateDumpObject(object->GetTMLocalToWorld(), gun, false, false, nullptr, cartridges, 0, false, nullptr, true, -1);
    }
  }
  m_inventory.SwitchForced(weapon);
  if (CWeapon* takenWeapon = taken->GetWeapon()) {
    takenWeapon->AddAmo(static_cast<int16_t>(std::clamp(CartridgesLeft(info, dump), 0, 0x7FFF)), true);
  }
  taken->DoneReloading();
  MarkDumpObjectForDestruction(dump);
  if (const auto equipped = kestrel::player::g_steps.weaponEquipped) equipped(taken);
}
