// The player's weapon inventory: the models it holds, the six slots pointing into it
// (current, primary, secondary, grenade, map, bazooka) and the return slot, how
// models are made and given at level start, after a checkpoint and by pickups, and
// which model a switch request asks the state machine for.
#include <algorithm>

#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "input/CGameControllerDef.h"
#include "input/CInputManager.h"
#include "objects/CWeapon.h"
#include "objects/DumpObjects.h"
#include "player/Player/Player.h"
#include "player/Player/PlayerSP.h"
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

int Player::GetWeaponIndex(const PlayerWeaponObject* model) const {
  for (int i = 0; i < m_numWeaponModels; ++i) {
    if (model != nullptr && m_weaponModels[i].get() == model) return i;
  }
  return -1;
}

int Player::GetWeaponIndexByCRC(uint32_t crc) const {
  for (int i = 0; i < m_numWeaponModels; ++i) {
    if (m_weaponModels[i]->GetDefinitionCrc() == crc) return i;
  }
  return -1;
}

PlayerWeaponObject* Player::GetWeaponByIndex(int index) const {
  return index >= 0 && index < m_numWeaponModels ? m_weaponModels[index].get() : nullptr;
}

PlayerWeaponObject* Player::MakeWeaponModel(uint32_t crc, int ammo) {
  if (crc == 0) return nullptr;
  // The model binds its HUD elements to the active HUD: this player's view's.
  CCamera* camera = GetCamera();
  const auto activateHud = kestrel::player::g_steps.activateHud;
  if (camera != nullptr && activateHud != nullptr) activateHud(*camera);
  auto* model = new PlayerWeaponObject(crc, 0, 0.0f);
  if (model == nullptr) return nullptr;
  model->InitProperties(crc);
  model->Init(crc, ammo, this);
  return model;
}

PlayerWeaponObject* Player::AddWeapon(uint32_t crc, int ammo) {
  if (PlayerWeaponObject* held = GetPlayerWeaponByCRC(crc)) return held;
  if (crc == 0 || m_numWeaponModels >= kMaxWeaponModels) return nullptr;
  PlayerWeaponObject* model = MakeWeaponModel(crc, ammo);
  if (model != nullptr) m_weaponModels[m_numWeaponModels++].reset(model);
  return model;
}

PlayerWeaponObject* Player::ReplaceWeaponModel(PlayerWeaponObject& old, uint32_t crc, int ammo) {
  const int index = GetWeaponIndex(&old);
  if (index < 0) return nullptr;
  PlayerWeaponObject* model = GetPlayerWeaponByCRC(crc);
  const bool held = model != nullptr;
  if (!held) model = MakeWeaponModel(crc, ammo);
  if (model == nullptr || model == &old) return model;
  for (PlayerWeaponObject** slot : {&m_currentModel, &m_primaryModel, &m_secondaryModel, &m_grenadeModel, &m_mapModel,
                                    &m_bazookaModel, &m_returnModel}) {
    if (*slot == &old) *slot = model;
  }
  PlayerWeaponObject* going = m_weaponModels[index].release();
  if (held) {
    m_weaponModels[index] = std::move(m_weaponModels[m_numWeaponModels - 1]);
    --m_numWeaponModels;
  } else {
    m_weaponModels[index].reset(model);
  }
  // Its script may be running now: the model goes with the frame's destructions.
  going->MarkForDestruction(0);
  return model;
}

CWeapon* Player::GetCurrentWeapon() const { return m_currentModel != nullptr ? m_currentModel->GetWeapon() : nullptr; }
CWeapon* Player::GetPrimaryWeapon() const { return m_primaryModel != nullptr ? m_primaryModel->GetWeapon() : nullptr; }
CWeapon* Player::GetSecondaryWeapon() const {
  return m_secondaryModel != nullptr ? m_secondaryModel->GetWeapon() : nullptr;
}
CWeapon* Player::GetGrenadeWeapon() const { return m_grenadeModel != nullptr ? m_grenadeModel->GetWeapon() : nullptr; }

// ---------------------------------------------------------------- giving weapons

void Player::DestroyWeapons() {
  // Inside the scene's walk (a respawn from a node's update, the spawn manager's
  // wave) a model cannot go at once: its leaving the scene is queued, so it goes with
  // the frame's destructions.
  const bool sceneWalking = CScene::g_scene.IsLocked();
  for (int i = 0; i < m_numWeaponModels; ++i) {
    if (sceneWalking && m_weaponModels[i] != nullptr) {
      m_weaponModels[i].release()->MarkForDestruction(0);
    } else {
      m_weaponModels[i].reset();
    }
  }
  m_numWeaponModels = 0;
  m_currentModel = m_primaryModel = m_secondaryModel = m_grenadeModel = m_bazookaModel = nullptr;
  m_bazookaTrigger = nullptr;
  m_temporaryWeapon = false;
  // The map's model is gone with the others, and the gun to return to as well: a
  // slot never points at a destroyed model.
  m_mapModel = nullptr;
  m_returnModel = nullptr;
}

void Player::ResetWeapons() {
  DestroyWeapons();
  ResetInitialWeapons();
  if (const auto equipped = kestrel::player::g_steps.weaponEquipped) {
    if (m_primaryModel != nullptr) equipped(m_primaryModel);
    if (m_secondaryModel != nullptr) equipped(m_secondaryModel);
  }
  SetInitialMap(kMapDefinition);
  TriggerScriptEvent(static_cast<int>(PlayerEvents::kEventInitialize), this);
}

void Player::SetInitialWeapons(uint32_t definition, int clip, int reserve, bool equip) {
  if (definition == 0 || PlayerWeaponObject::FindDefinition(definition) == nullptr) return;
  PlayerWeaponObject* model = AddWeapon(definition, clip + reserve);
  if (model == nullptr) return;
  if (equip) {
    EquipInitialWeapon(*model);
  } else {
    m_secondaryModel = model;
    model->SetStateFlags(PlayerWeaponObject::kLoweredFlag);
  }
  model->SetAmmo(clip, reserve);
}

void Player::EquipInitialWeapon(PlayerWeaponObject& model) {
  m_primaryModel = m_currentModel = m_returnModel = &model;
  model.SetEquipped(true);
  SetAvatarWeapon(model.GetWeapon());
  if (GetArms() != nullptr) GetArms()->SetScript(model.GetScriptObject());
  ConfigHUDForCurrentWeapon();
}

void Player::SetInitialGrenades(uint32_t definition, int count) {
  if (definition == 0 || PlayerWeaponObject::FindDefinition(definition) == nullptr) return;
  PlayerWeaponObject* model = AddWeapon(definition, count);
  if (model == nullptr) return;
  model->SetStateFlags(PlayerWeaponObject::kLoweredFlag);
  m_grenadeModel = model;
}

void Player::SetInitialMap(uint32_t definition) {
  if (definition == 0 || PlayerWeaponObject::FindDefinition(definition) == nullptr) return;
  PlayerWeaponObject* model = AddWeapon(definition, 0);
  if (model == nullptr) return;
  model->SetStateFlags(PlayerWeaponObject::kLoweredFlag);
  m_mapModel = model;
}

void Player::SetParachuteWeapon(uint32_t definition) {
  if (definition == 0 || PlayerWeaponObject::FindDefinition(definition) == nullptr) return;
  if (PlayerWeaponObject* model = AddWeapon(definition, 0)) model->SetStateFlags(PlayerWeaponObject::kLoweredFlag);
}

void Player::ResetWeaponsAfterRestore() {
  using namespace PlacedTriggerField;
  const TriggerObject* placement = GetSpawnTrigger();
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
    if (weapon.crc != 0 && GetPlayerWeaponByCRC(weapon.crc) == nullptr) AddWeapon(weapon.crc, weapon.ammo);
  }
}

void PlayerSP::ResetInitialWeapons() {
  using namespace PlacedTriggerField;
  // The first player start that names a weapon.
  const FlexProp* fields = nullptr;
  for (TriggerObject* const* entry = GetTriggersBegin(); entry != GetTriggersEnd(); ++entry) {
    const FlexProp& property = (*entry)->GetProperty();
    if ((*entry)->IsPlayerSpawnPoint() && (property.GetEnum(kStartPrimaryWeapon) != 0 ||
                                           property.GetEnum(kStartSecondaryWeapon) != 0 ||
                                           property.GetEnum(kStartGrenadeType) != 0)) {
      fields = &property;
      break;
    }
  }
  if (fields == nullptr) return;
  SetLegsType(fields->GetEnum(kStartLegsType));
  const auto give = [this](uint32_t crc, int ammo) -> PlayerWeaponObject* {
    return crc != 0 && PlayerWeaponObject::FindDefinition(crc) != nullptr ? AddWeapon(crc, ammo) : nullptr;
  };
  if (PlayerWeaponObject* primary = give(fields->GetEnum(kStartPrimaryWeapon), fields->GetInt(kStartAmmoWeapon1))) {
    EquipInitialWeapon(*primary);
  }
  if (PlayerWeaponObject* secondary =
          give(fields->GetEnum(kStartSecondaryWeapon), fields->GetInt(kStartAmmoWeapon2))) {
    SetSecondaryPlayerWeapon(secondary);
    secondary->SetStateFlags(PlayerWeaponObject::kLoweredFlag);
  }
  if (PlayerWeaponObject* grenade = give(fields->GetEnum(kStartGrenadeType), fields->GetInt(kStartGrenadeCount))) {
    SetGrenadePlayerWeapon(grenade);
    grenade->SetStateFlags(PlayerWeaponObject::kLoweredFlag);
  }
  if (PlayerWeaponObject* extra = give(fields->GetEnum(kStartExtraWeapon), 0)) {
    extra->SetStateFlags(PlayerWeaponObject::kLoweredFlag);
  }
}

// ---------------------------------------------------------------- taking a model in hand

void Player::SetCurrentPlayerWeapon(PlayerWeaponObject* model) {
  PlayerWeaponObject* leaving = m_currentModel;
  if (leaving != nullptr) {
    if (CWeapon* weapon = leaving->GetWeapon()) weapon->SetNotConsumingAmmo(false);
  }
  // Leaving the mounted gun: a pre-mount weapon kept as the secondary becomes the
  // primary, and the gun's model goes.
  PlayerWeaponObject* retiredGun = nullptr;
  if (m_mmgModel != nullptr && model != m_mmgModel.get()) {
    if (m_secondaryModel != nullptr && m_secondaryModel == m_preMountWeapon) {
      m_primaryModel = m_preMountWeapon;
      m_secondaryModel = nullptr;
    }
    retiredGun = RetireMountedGunModel();
  }
  // The gun slot of the model being left, which a model in no slot takes over.
  PlayerWeaponObject** leavingSlot = nullptr;
  if (leaving != nullptr) {
    if (leaving == m_primaryModel) {
      leavingSlot = &m_primaryModel;
    } else if (leaving == m_secondaryModel) {
      leavingSlot = &m_secondaryModel;
    } else if (leaving == m_grenadeModel) {
      leavingSlot = &m_grenadeModel;
    }
  }
  if (model != leaving) {
    if (leaving != nullptr && leaving == m_bazookaModel && !InEliminationMode() && m_bazookaTrigger != nullptr) {
      BSObjectTriggerEvent(m_bazookaTrigger, kEventBazookaLeft, nullptr, GetScriptObject());
      m_bazookaTrigger = nullptr;
    }
    if (m_temporaryWeapon && leaving != nullptr) RemoveTemporaryModel(*leaving);
    if (model != nullptr) {
      SetAvatarWeapon(model->GetWeapon());
      if (GetArms() != nullptr) GetArms()->SetScript(model->GetScriptObject());
    }
  }
  const bool slotted = model == m_primaryModel || model == m_secondaryModel || model == m_grenadeModel ||
                       model == m_mapModel || model == m_bazookaModel;
  if (model != nullptr && !slotted && leavingSlot != nullptr) *leavingSlot = model;
  // No slot keeps the gun's model that is going.
  for (PlayerWeaponObject** slot : {&m_primaryModel, &m_secondaryModel, &m_grenadeModel, &m_returnModel}) {
    if (retiredGun != nullptr && *slot == retiredGun) *slot = nullptr;
  }
  m_currentModel = model;
  m_forcedEquip = false;
  ConfigHUDForCurrentWeapon();
  m_rallyMode.ApplyNotConsumingAmmo();
}

void Player::RemoveTemporaryModel(PlayerWeaponObject& model) {
  // The last model takes the temporary one's place in the inventory; no slot keeps
  // pointing at it.
  m_temporaryWeapon = false;
  for (PlayerWeaponObject** slot : {&m_currentModel, &m_primaryModel, &m_secondaryModel, &m_grenadeModel, &m_mapModel,
                                    &m_bazookaModel, &m_returnModel}) {
    if (*slot == &model) *slot = nullptr;
  }
  const int index = GetWeaponIndex(&model);
  if (index < 0) return;
  PlayerWeaponObject* going = m_weaponModels[index].release();
  m_weaponModels[index] = std::move(m_weaponModels[m_numWeaponModels - 1]);
  --m_numWeaponModels;
  // Its script may be the one completing the switch: the model goes with the frame's
  // destructions, not now.
  going->MarkForDestruction(0);
}

void Player::ConfigHUDForCurrentWeapon() {
  CCamera* camera = GetCamera();
  const CWeapon* weapon = GetCurrentWeapon();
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

void Player::SwitchWeapon() {
  PlayerWeaponObject* current = m_currentModel;
  if (m_upgradeInProgress || IsEnabled(kMountedGunFlag) || current == nullptr ||
      HoldsGeneralsBazooka(current, m_bazookaModel) || GetHealth() <= 0.0f || IsEnabled(kSprintingFlag)) {
    return;
  }
  PlayerWeaponObject* target = nullptr;
  if (m_requestedWeapon != 0) {
    target = GetPlayerWeaponByCRC(m_requestedWeapon);
    m_returnModel = target;
    m_requestedWeapon = 0;
    RequestSwitch(*this, target);
    return;
  }
  // The grenade is in the cycle when no button of its own throws it and it holds one.
  const int port = GetControllerID();
  const CGameControllerDef* scheme =
      port >= 0 && port < CInputManager::kNumPorts ? g_inputMgr.GetCurrentControllerDefinition(static_cast<uint8_t>(port))
                                                   : nullptr;
  const bool grenadeButton = scheme != nullptr && scheme->hasAction19Key;
  const bool grenadeInCycle = !grenadeButton && HasGrenadeInClip(m_grenadeModel);
  if (current == m_grenadeModel && grenadeInCycle) {
    target = m_primaryModel;
  } else if (current == m_grenadeModel || current == m_mapModel || current == m_bazookaModel) {
    target = m_returnModel;
  } else if (current == m_primaryModel && m_secondaryModel != nullptr) {
    target = m_returnModel = m_secondaryModel;
  } else if (current == m_secondaryModel && grenadeInCycle) {
    target = m_grenadeModel;
  } else if (current == m_secondaryModel) {
    target = m_returnModel = m_primaryModel;
  }
  RequestSwitch(*this, target);
}

void Player::SwitchGrenade(int) {
  PlayerWeaponObject* current = m_currentModel;
  if (m_upgradeInProgress || IsEnabled(kMountedGunFlag) || current == nullptr ||
      (current == m_bazookaModel && InEliminationMode()) || m_grenadeModel == nullptr || IsEnabled(kSprintingFlag)) {
    return;
  }
  PlayerWeaponObject* target = nullptr;
  if (m_requestedWeapon != 0) {
    target = GetPlayerWeaponByCRC(m_requestedWeapon);
    m_requestedWeapon = 0;
  } else if (current != m_grenadeModel && HasGrenadeInClip(m_grenadeModel)) {
    target = m_grenadeModel;
    if (current != m_mapModel && current != m_bazookaModel) m_returnModel = current;
  } else if (current == m_grenadeModel) {
    target = m_returnModel != m_grenadeModel ? m_returnModel : m_primaryModel;
  }
  RequestSwitch(*this, target);
}

void Player::SwitchBazooka(BSObject* trigger) {
  m_bazookaTrigger = trigger;
  PlayerWeaponObject* bazooka = m_bazookaModel;
  if (IsEnabled(kMountedGunFlag) || m_currentModel == nullptr || IsDying() || bazooka == nullptr) {
    PutBackWeapon(bazooka);
    return;
  }
  if (InEliminationMode()) bazooka->ClearStateFlags(kBazookaEliminationFlags);
  if (CWeapon* weapon = bazooka->GetWeapon()) LoadBazooka(*weapon);
  TriggerScriptEvent(static_cast<int>(PlayerEvents::kEventSwitchWeapon), bazooka);
}

void Player::PutBackWeapon(PlayerWeaponObject* model) {
  if (model == nullptr || model != m_bazookaModel) return;
  BSObjectTriggerEvent(m_bazookaTrigger, kEventBazookaPutBack, nullptr, GetScriptObject());
  m_bazookaTrigger = nullptr;
}

void Player::ForceEquipWeapon(uint32_t crc, int ammo, const CMatrix* dropAt) {
  PlayerWeaponObject* model = AddWeapon(crc, ammo);
  if (model == nullptr) return;
  const bool twoGuns = m_primaryModel != nullptr && m_secondaryModel != nullptr && m_primaryModel != m_secondaryModel;
  const auto drop = [dropAt](const PlayerWeaponObject* gun) {
    if (dropAt == nullptr || gun == nullptr) return;
    CreateDumpObject(*dropAt, gun->GetDefinitionCrc(), false, false, nullptr, gun->GetClip() + gun->GetReserve(), 0,
                     false, nullptr, true, -1);
  };
  if (m_currentModel != nullptr && m_currentModel == m_grenadeModel) {
    if (twoGuns) drop(m_returnModel);
    if (twoGuns && m_returnModel == m_primaryModel) {
      m_primaryModel = model;
    } else {
      m_secondaryModel = model;
    }
    m_returnModel = model;
  } else {
    if (twoGuns) drop(m_currentModel);
    m_requestedWeapon = crc;
    m_forcedEquip = true;
    SwitchWeapon();
  }
  if (const auto equipped = kestrel::player::g_steps.weaponEquipped) equipped(model);
}

// ---------------------------------------------------------------- the flag word

void Player::Enable(uint32_t mask) {
  m_flags |= mask;
  if (mask != kStaticCameraFlag || GetArms() == nullptr) return;
  for (int i = 0; i < m_numWeaponModels; ++i) {
    PlayerWeaponObject& model = *m_weaponModels[i];
    model.SetStateFlags(PlayerWeaponObject::kLoweredFlag);
    if (CWeapon* weapon = model.GetWeapon()) weapon->EndFiringLoop();
    model.SetEquipped(false);
  }
}

void Player::Disable(uint32_t mask) {
  m_flags &= ~mask;
  if (mask != kStaticCameraFlag || GetArms() == nullptr) return;
  for (int i = 0; i < m_numWeaponModels; ++i) {
    PlayerWeaponObject& model = *m_weaponModels[i];
    model.ClearStateFlags(PlayerWeaponObject::kLoweredFlag);
    if (CWeapon* weapon = model.GetWeapon()) weapon->EndFiringLoop();
    model.SetEquipped(true);
  }
}
