#include "player/Player/PlayerInventory.h"

#include <algorithm>

#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "input/CGameControllerDef.h"
#include "input/CInputManager.h"
#include "objects/CWeapon.h"
#include "objects/DumpObjects.h"
#include "player/Player/Player.h"
#include "player/body/PlayerArms.h"
#include "player/interfaces/PlayerEvents.h"
#include "player/interfaces/PlayerSteps.h"
#include "render/CCamera.h"
#include "scene/CScene.h"
#include "scriptobjects/BSUtil.h"
#include "scriptobjects/PlacedTriggerFields.h"
#include "scriptobjects/TriggerObject.h"

namespace {

// Events to the bazooka's trigger: the player switched away from it, it was put back.
constexpr int kEventBazookaLeft = 2;
constexpr int kEventBazookaPutBack = 48;
// The weapon model's state flags the elimination mode clears on the bazooka.
constexpr uint32_t kBazookaEliminationFlags = 0x08 | 0x10;

// A gun the player is given for an upgrade comes with this many rounds.
constexpr int kGivenWeaponRounds = 100;
// The gun it replaces is thrown down from this height above the player's position,
// along his front at this speed.
constexpr float kDropHeight = 1.0f;
constexpr float kDropThrow = 7.0f;

// A count of rounds as the weapon's 16-bit counters hold it.
int16_t AsRoundCount(int rounds) { return static_cast<int16_t>(std::clamp(rounds, 0, 0x7FFF)); }

bool InEliminationMode() { return g_GameSettings.GetMPLevelObjectiveType() == CGameSettings::kObjectiveElimination; }

// The general keeps the bazooka in hand while it holds a rocket; an empty one is put
// away like any other weapon.
bool HoldsGeneralsBazooka(const PlayerWeaponObject* current, const PlayerWeaponObject* bazooka) {
  if (current == nullptr || current != bazooka || !InEliminationMode()) return false;
  const CWeapon* weapon = bazooka->GetWeapon();
  return weapon == nullptr || weapon->GetClip() != 0 || weapon->GetReserve() != 0;
}

// The bazooka's rockets: the elimination mode's count (unlimited: one in the tube and
// one in reserve that never run out; else one in the tube and the rest in reserve),
// one in the tube in every other mode.
void LoadBazooka(CWeapon& weapon) {
  if (!InEliminationMode()) {
    weapon.SetAmmo(1, 0);
    return;
  }
  const auto limitedRockets = kestrel::player::g_steps.eliminationBazookaRockets;
  int32_t count = 0;
  if (limitedRockets == nullptr || !limitedRockets(count)) {
    weapon.SetInfiniteAmo(true);
    weapon.SetAmmo(1, 1);
    return;
  }
  weapon.SetInfiniteAmo(false);
  // The reserve counter holds at most 32767.
  weapon.SetAmmo(1, static_cast<unsigned int>(std::clamp(count - 1, 0, 32767)));
}

}  // namespace

// ---------------------------------------------------------------- the inventory

int PlayerInventory::GetIndex(const PlayerWeaponObject* model) const {
  for (int i = 0; i < m_count; ++i) {
    if (model != nullptr && m_models[i].get() == model) return i;
  }
  return -1;
}

int PlayerInventory::GetIndexByCRC(uint32_t crc) const {
  for (int i = 0; i < m_count; ++i) {
    if (m_models[i]->GetDefinitionCrc() == crc) return i;
  }
  return -1;
}

PlayerWeaponObject* PlayerInventory::GetByIndex(int index) const {
  return index >= 0 && index < m_count ? m_models[index].get() : nullptr;
}

PlayerWeaponObject* PlayerInventory::Make(uint32_t crc, int ammo) {
  if (crc == 0) return nullptr;
  // The model binds its HUD elements to the active HUD: this player's view's.
  CCamera* camera = m_player.GetCamera();
  const auto activateHud = kestrel::player::g_steps.activateHud;
  if (camera != nullptr && activateHud != nullptr) activateHud(*camera);
  auto* model = new PlayerWeaponObject(crc, 0, 0.0f);
  if (model == nullptr) return nullptr;
  model->InitProperties(crc);
  model->Init(crc, ammo, &m_player);
  return model;
}

bool PlayerInventory::AddModel(PlayerWeaponObject* model) {
  std::unique_ptr<PlayerWeaponObject> owned(model);
  if (model == nullptr || m_count >= kMaxWeaponModels) return false;
  if (GetByCRC(model->GetDefinitionCrc()) != nullptr) return false;
  m_models[m_count++] = std::move(owned);
  return true;
}

PlayerWeaponObject* PlayerInventory::Add(uint32_t crc, int ammo) {
  if (PlayerWeaponObject* held = GetByCRC(crc)) return held;
  if (crc == 0 || m_count >= kMaxWeaponModels) return nullptr;
  PlayerWeaponObject* model = Make(crc, ammo);
  if (model != nullptr) m_models[m_count++].reset(model);
  return model;
}

PlayerWeaponObject* PlayerInventory::Replace(PlayerWeaponObject& old, uint32_t crc, int ammo) {
  const int index = GetIndex(&old);
  if (index < 0) return nullptr;
  PlayerWeaponObject* model = GetByCRC(crc);
  const bool held = model != nullptr;
  if (!held) model = Make(crc, ammo);
  if (model == nullptr || model == &old) return model;
  for (PlayerWeaponObject** slot : {&m_current, &m_primary, &m_secondary, &m_grenade, &m_map,
                                    &m_bazooka, &m_return}) {
    if (*slot == &old) *slot = model;
  }
  PlayerWeaponObject* going = m_models[index].release();
  if (held) {
    m_models[index] = std::move(m_models[m_count - 1]);
    --m_count;
  } else {
    m_models[index].reset(model);
  }
  // Its script may be running now: the model goes with the frame's destructions.
  going->MarkForDestruction(0);
  return model;
}

void PlayerInventory::HideAll(bool hidden) {
  for (int i = 0; i < m_count; ++i) {
    PlayerWeaponObject& model = *m_models[i];
    if (hidden) {
      model.SetStateFlags(PlayerWeaponObject::kLoweredFlag);
    } else {
      model.ClearStateFlags(PlayerWeaponObject::kLoweredFlag);
    }
    if (CWeapon* weapon = model.GetWeapon()) weapon->EndFiringLoop();
    model.SetEquipped(!hidden);
  }
}

// ---------------------------------------------------------------- giving weapons

void PlayerInventory::DestroyAll() {
  // Inside the scene's walk (a respawn from a node's update, the spawn manager's
  // wave) a model cannot go at once: its leaving the scene is queued, so it goes with
  // the frame's destructions.
  const bool sceneWalking = CScene::g_scene.IsLocked();
  for (int i = 0; i < m_count; ++i) {
    if (sceneWalking && m_models[i] != nullptr) {
      m_models[i].release()->MarkForDestruction(0);
    } else {
      m_models[i].reset();
    }
  }
  m_count = 0;
  m_current = m_primary = m_secondary = m_grenade = m_bazooka = nullptr;
  m_bazookaTrigger = nullptr;
  m_temporary = false;
  // The map's model is gone with the others, and the gun to return to as well: a
  // slot never points at a destroyed model.
  m_map = nullptr;
  m_return = nullptr;
}

void PlayerInventory::Reset() {
  DestroyAll();
  m_player.ResetInitialWeapons();
  if (const auto equipped = kestrel::player::g_steps.weaponEquipped) {
    if (m_primary != nullptr) equipped(m_primary);
    if (m_secondary != nullptr) equipped(m_secondary);
  }
  SetInitialMap(kMapDefinition);
  m_player.TriggerScriptEvent(static_cast<int>(PlayerEvents::kEventInitialize), &m_player);
}

void PlayerInventory::SetInitialWeapons(uint32_t definition, int clip, int reserve, bool equip) {
  if (definition == 0 || PlayerWeaponObject::FindDefinition(definition) == nullptr) return;
  PlayerWeaponObject* model = Add(definition, clip + reserve);
  if (model == nullptr) return;
  if (equip) {
    EquipInitial(*model);
  } else {
    m_secondary = model;
    model->SetStateFlags(PlayerWeaponObject::kLoweredFlag);
  }
  model->SetAmmo(clip, reserve);
}

void PlayerInventory::EquipInitial(PlayerWeaponObject& model) {
  m_primary = m_current = m_return = &model;
  model.SetEquipped(true);
  m_player.SetAvatarWeapon(model.GetWeapon());
  if (PlayerArms* arms = m_player.GetArms()) arms->SetScript(model.GetScriptObject());
  ConfigHUDForCurrent();
}

void PlayerInventory::SetInitialGrenades(uint32_t definition, int count) {
  if (definition == 0 || PlayerWeaponObject::FindDefinition(definition) == nullptr) return;
  PlayerWeaponObject* model = Add(definition, count);
  if (model == nullptr) return;
  model->SetStateFlags(PlayerWeaponObject::kLoweredFlag);
  m_grenade = model;
}

void PlayerInventory::SetInitialMap(uint32_t definition) {
  if (definition == 0 || PlayerWeaponObject::FindDefinition(definition) == nullptr) return;
  PlayerWeaponObject* model = Add(definition, 0);
  if (model == nullptr) return;
  model->SetStateFlags(PlayerWeaponObject::kLoweredFlag);
  m_map = model;
}

void PlayerInventory::SetParachuteWeapon(uint32_t definition) {
  if (definition == 0 || PlayerWeaponObject::FindDefinition(definition) == nullptr) return;
  if (PlayerWeaponObject* model = Add(definition, 0)) model->SetStateFlags(PlayerWeaponObject::kLoweredFlag);
}

void PlayerInventory::ResetAfterRestore() {
  using namespace PlacedTriggerField;
  const TriggerObject* placement = m_player.GetSpawnTrigger();
  if (placement == nullptr) return;
  const FlexProp& fields = placement->GetProperty();
  if (m_levelPrimaryCrc == 0) m_levelPrimaryCrc = fields.GetEnum(kStartPrimaryWeapon);
  if (m_levelSecondaryCrc == 0) m_levelSecondaryCrc = fields.GetEnum(kStartSecondaryWeapon);
  const struct {
    uint32_t crc;
    int ammo;
  } wanted[] = {{m_levelPrimaryCrc, fields.GetInt(kStartAmmoWeapon1)},
                {m_levelSecondaryCrc, fields.GetInt(kStartAmmoWeapon2)},
                {fields.GetEnum(kStartGrenadeType), fields.GetInt(kStartGrenadeCount)}};
  for (const auto& weapon : wanted) {
    if (weapon.crc != 0 && GetByCRC(weapon.crc) == nullptr) Add(weapon.crc, weapon.ammo);
  }
}

// ---------------------------------------------------------------- taking a model in hand

void PlayerInventory::SetCurrent(PlayerWeaponObject* model) {
  PlayerWeaponObject* leaving = m_current;
  if (leaving != nullptr) {
    if (CWeapon* weapon = leaving->GetWeapon()) weapon->SetNotConsumingAmmo(false);
  }
  // Leaving the mounted gun: a pre-mount weapon kept as the secondary becomes the
  // primary, and the gun's model goes.
  PlayerWeaponObject* retiredGun = nullptr;
  const PlayerWeaponObject* gunModel = m_player.GetMMGModel();
  if (gunModel != nullptr && model != gunModel) {
    if (m_secondary != nullptr && m_secondary == m_player.GetPreMountWeapon()) {
      m_primary = m_player.GetPreMountWeapon();
      m_secondary = nullptr;
    }
    retiredGun = m_player.RetireMountedGunModel();
  }
  // The gun slot of the model being left, which a model in no slot takes over.
  PlayerWeaponObject** leavingSlot = nullptr;
  if (leaving != nullptr) {
    if (leaving == m_primary) {
      leavingSlot = &m_primary;
    } else if (leaving == m_secondary) {
      leavingSlot = &m_secondary;
    } else if (leaving == m_grenade) {
      leavingSlot = &m_grenade;
    }
  }
  if (model != leaving) {
    if (leaving != nullptr && leaving == m_bazooka && !InEliminationMode() && m_bazookaTrigger != nullptr) {
      BSObjectTriggerEvent(m_bazookaTrigger, kEventBazookaLeft, nullptr, m_player.GetScriptObject());
      m_bazookaTrigger = nullptr;
    }
    if (m_temporary && leaving != nullptr) RemoveTemporary(*leaving);
    if (model != nullptr) {
      m_player.SetAvatarWeapon(model->GetWeapon());
      if (PlayerArms* arms = m_player.GetArms()) arms->SetScript(model->GetScriptObject());
    }
  }
  const bool slotted = model == m_primary || model == m_secondary || model == m_grenade ||
                       model == m_map || model == m_bazooka;
  if (model != nullptr && !slotted && leavingSlot != nullptr) *leavingSlot = model;
  // No slot keeps the gun's model that is going.
  for (PlayerWeaponObject** slot : {&m_primary, &m_secondary, &m_grenade, &m_return}) {
    if (retiredGun != nullptr && *slot == retiredGun) *slot = nullptr;
  }
  m_current = model;
  m_forcedEquip = false;
  ConfigHUDForCurrent();
  m_player.GetRallyModeManager().ApplyNotConsumingAmmo();
}

void PlayerInventory::RemoveTemporary(PlayerWeaponObject& model) {
  // The last model takes the temporary one's place in the inventory; no slot keeps
  // pointing at it.
  m_temporary = false;
  for (PlayerWeaponObject** slot : {&m_current, &m_primary, &m_secondary, &m_grenade, &m_map,
                                    &m_bazooka, &m_return}) {
    if (*slot == &model) *slot = nullptr;
  }
  const int index = GetIndex(&model);
  if (index < 0) return;
  PlayerWeaponObject* going = m_models[index].release();
  m_models[index] = std::move(m_models[m_count - 1]);
  --m_count;
  // Its script may be the one completing the switch: the model goes with the frame's
  // destructions, not now.
  going->MarkForDestruction(0);
}

void PlayerInventory::ConfigHUDForCurrent() {
  CCamera* camera = m_player.GetCamera();
  const CWeapon* weapon = WeaponOf(m_current);
  if (camera == nullptr) return;
  int kind = 0;
  if (weapon != nullptr && weapon->GetProperties().weaponClass == WeaponClass::kThrown) kind = 2;
  if (weapon != nullptr && weapon->GetProperties().weaponClass == WeaponClass::kMountedMachineGun) kind = 1;
  if (kestrel::player::g_steps.setWeaponStats != nullptr) kestrel::player::g_steps.setWeaponStats(*camera, kind);
}

// ---------------------------------------------------------------- switch requests

namespace {

// Sends the switch to the model: at once (event 103) while a checkpoint is restored.
void RequestSwitch(Player& player, PlayerWeaponObject* target) {
  if (target == nullptr) return;
  const CheckpointMgr* checkpoints = CheckpointMgr::GetSingleton();
  const bool restoring = checkpoints != nullptr && checkpoints->RestoringCheckpoint();
  player.TriggerScriptEvent(static_cast<int>(restoring ? PlayerEvents::kEventSwitchWeaponFromCheckpoint
                                                       : PlayerEvents::kEventSwitchWeapon),
                            target);
}

bool HasGrenadeInClip(const PlayerWeaponObject* grenade) { return grenade != nullptr && grenade->GetClip() >= 1; }

}  // namespace

void PlayerInventory::Switch() {
  PlayerWeaponObject* current = m_current;
  if (m_player.IsUpgradeInProgress() || m_player.IsEnabled(Player::kMountedGunFlag) || current == nullptr ||
      HoldsGeneralsBazooka(current, m_bazooka) || m_player.GetHealth() <= 0.0f ||
      m_player.IsEnabled(Player::kSprintingFlag)) {
    return;
  }
  PlayerWeaponObject* target = nullptr;
  if (m_requested != 0) {
    target = GetByCRC(m_requested);
    m_return = target;
    m_requested = 0;
    RequestSwitch(m_player, target);
    return;
  }
  // The grenade is in the cycle when no button of its own throws it and it holds one.
  const int port = m_player.GetControllerID();
  const CGameControllerDef* scheme =
      port >= 0 && port < CInputManager::kNumPorts ? g_inputMgr.GetCurrentControllerDefinition(static_cast<uint8_t>(port))
                                                   : nullptr;
  const bool grenadeButton = scheme != nullptr && scheme->hasAction19Key;
  const bool grenadeInCycle = !grenadeButton && HasGrenadeInClip(m_grenade);
  if (current == m_grenade && grenadeInCycle) {
    target = m_primary;
  } else if (current == m_grenade || current == m_map || current == m_bazooka) {
    target = m_return;
  } else if (current == m_primary && m_secondary != nullptr) {
    target = m_return = m_secondary;
  } else if (current == m_secondary && grenadeInCycle) {
    target = m_grenade;
  } else if (current == m_secondary) {
    target = m_return = m_primary;
  }
  RequestSwitch(m_player, target);
}

void PlayerInventory::SwitchForced(uint32_t definitionCrc) {
  m_requested = definitionCrc;
  m_forcedEquip = true;
  Switch();
}

void PlayerInventory::SwitchGrenade() {
  PlayerWeaponObject* current = m_current;
  if (m_player.IsUpgradeInProgress() || m_player.IsEnabled(Player::kMountedGunFlag) || current == nullptr ||
      (current == m_bazooka && InEliminationMode()) || m_grenade == nullptr ||
      m_player.IsEnabled(Player::kSprintingFlag)) {
    return;
  }
  PlayerWeaponObject* target = nullptr;
  if (m_requested != 0) {
    target = GetByCRC(m_requested);
    m_requested = 0;
  } else if (current != m_grenade && HasGrenadeInClip(m_grenade)) {
    target = m_grenade;
    if (current != m_map && current != m_bazooka) m_return = current;
  } else if (current == m_grenade) {
    target = m_return != m_grenade ? m_return : m_primary;
  }
  RequestSwitch(m_player, target);
}

void PlayerInventory::SwitchBazooka(BSObject* trigger) {
  m_bazookaTrigger = trigger;
  PlayerWeaponObject* bazooka = m_bazooka;
  if (m_player.IsEnabled(Player::kMountedGunFlag) || m_current == nullptr || m_player.IsDying() || bazooka == nullptr) {
    PutBack(bazooka);
    return;
  }
  if (InEliminationMode()) bazooka->ClearStateFlags(kBazookaEliminationFlags);
  if (CWeapon* weapon = bazooka->GetWeapon()) LoadBazooka(*weapon);
  m_player.TriggerScriptEvent(static_cast<int>(PlayerEvents::kEventSwitchWeapon), bazooka);
}

void PlayerInventory::PutBack(PlayerWeaponObject* model) {
  if (model == nullptr || model != m_bazooka) return;
  BSObjectTriggerEvent(m_bazookaTrigger, kEventBazookaPutBack, nullptr, m_player.GetScriptObject());
  m_bazookaTrigger = nullptr;
}

void PlayerInventory::ForceEquip(uint32_t crc, int ammo, const CMatrix* dropAt) {
  PlayerWeaponObject* model = Add(crc, ammo);
  if (model == nullptr) return;
  const bool twoGuns = m_primary != nullptr && m_secondary != nullptr && m_primary != m_secondary;
  const auto drop = [dropAt](const PlayerWeaponObject* gun) {
    if (dropAt == nullptr || gun == nullptr) return;
    CreateDumpObject(*dropAt, gun->GetDefinitionCrc(), false, false, nullptr, gun->GetClip() + gun->GetReserve(), 0,
                     false, nullptr, true, -1);
  };
  if (m_current != nullptr && m_current == m_grenade) {
    if (twoGuns) drop(m_return);
    if (twoGuns && m_return == m_primary) {
      m_primary = model;
    } else {
      m_secondary = model;
    }
    m_return = model;
  } else {
    if (twoGuns) drop(m_current);
    SwitchForced(crc);
  }
  if (const auto equipped = kestrel::player::g_steps.weaponEquipped) equipped(model);
}

// ---------------------------------------------------------------- upgrade stations

// The gun is thrown down with what it holds and left empty; the rounds it held.
int PlayerInventory::DropGunForUpgrade(PlayerWeaponObject* gun) {
  CWeapon* weapon = gun != nullptr ? gun->GetWeapon() : nullptr;
  if (weapon == nullptr) return 0;
  const int rounds = weapon->GetClip() + weapon->GetReserve();
  if (rounds <= 0) return 0;
  CMatrix at(true);
  CVector3 position = m_player.GetPosition();
  position.z += kDropHeight;
  at.SetPos(position);
  const CVector3 throwVelocity = m_player.GetTMLocalToWorld().GetFront() * kDropThrow;
  CreateDumpObject(at, gun->GetDefinitionCrc(), false, true, nullptr, rounds, 0, false, &throwVelocity, true, -1);
  weapon->Empty();
  return rounds;
}

bool PlayerInventory::BringForUpgrade(uint32_t weaponId) {
  PlayerWeaponObject* held = m_current;
  const bool grenadeInHand = held != nullptr && held == m_grenade;
  m_player.Enable(Player::kLockedFlag | Player::kTurningLockedFlag);
  // A gun he carries in a slot of its own is switched to (the way back from the grenade
  // leads to it).
  if (held != nullptr) {
    for (PlayerWeaponObject* slot : {m_primary, m_secondary}) {
      if (slot == nullptr || slot->GetDefinitionCrc() != weaponId) continue;
      if (grenadeInHand) m_return = slot;
      m_requested = weaponId;
      Switch();
      return false;
    }
  }
  PlayerWeaponObject* given = Add(weaponId, kGivenWeaponRounds);
  if (given == nullptr) return false;
  // Empty hands take it at once: nothing is put away or dropped.
  if (held == nullptr) {
    EquipInitial(*given);
    given->DoneReloading();
    return true;
  }
  int rounds = 0;
  if (!grenadeInHand) {
    rounds = DropGunForUpgrade(held);
    SwitchForced(weaponId);
  } else {
    // From the grenade, the gun he would go back to is dropped and the given one takes
    // its slot and becomes the way back.
    PlayerWeaponObject** slot = m_return == nullptr         ? nullptr
                                : m_return == m_primary   ? &m_primary
                                : m_return == m_secondary ? &m_secondary
                                                          : nullptr;
    if (slot != nullptr) {
      rounds = DropGunForUpgrade(*slot);
      *slot = given;
      m_return = given;
    }
    SwitchGrenade();
  }
  if (CWeapon* weapon = given->GetWeapon()) weapon->AddAmo(AsRoundCount(rounds), false);
  given->DoneReloading();
  return false;
}
