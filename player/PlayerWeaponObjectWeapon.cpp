// The weapon model's in-world weapon: made from the record when the model is bound,
// holding the clip and reserve, reloaded through it and given back with the model.
#include "objects/CWeapon.h"
#include "objects/CWeaponFactory.h"
#include "player/Player.h"
#include "player/PlayerWeaponHandler.h"
#include "player/PlayerWeaponObject.h"
#include "player/ParachuteScript.h"
#include "player/WeaponScript.h"
#include "render/CCamera.h"
#include "script/BSUtil.h"

namespace {

// State flags Init clears: a fire point found, a script bit, equipped.
constexpr uint32_t kInitClearedFlags = 0x04 | 0x40 | 0x80;
// The weapon classes of ordinary guns, which run the weapon script.
constexpr uint32_t kGunClasses[] = {0x985ED31Cu, 0x8F243751u, 0x902BB5DEu, 0x51CE3554u, 0x03EAA50Au};

}  // namespace

// The weapon goes back only if the weak pointer still finds it. The script object is destroyed
// only when SetupWeaponScript made it, as m_ownsScript records.
PlayerWeaponObject::~PlayerWeaponObject() {
  if (CWeapon* weapon = m_weapon.Get()) CWeaponFactory::DestroyWeapon(weapon);
  if (m_ownsScript) DestroyBSObject(m_scriptObject);
}

// Chooses the script by the weapon class of the in-world weapon, so that weapon must already
// exist. Without a weapon the class counts as 0, which is not among the gun classes.
void PlayerWeaponObject::SetupWeaponScript() {
  if (m_ownsScript) DestroyBSObject(m_scriptObject);
  m_ownsScript = false;
  const CWeapon* weapon = m_weapon.Get();
  const uint32_t weaponClass = weapon != nullptr ? weapon->GetProperties().weaponClass : 0;
  Player* owner = m_owner != nullptr ? m_owner->AsPlayer() : nullptr;
  if (weaponClass == ParachuteScript::kWeaponClass) {
    m_scriptObject = CreateBSObject(ParachuteScript::kClassName, nullptr);
    m_ownsScript = m_scriptObject != nullptr;
    // The script learns its model and the owner's arms here; the arms are null when the owner is
    // not a player.
    if (ParachuteScript* script = ParachuteScript::Of(m_scriptObject)) {
      script->SetOwners(this, owner != nullptr ? owner->GetArms() : nullptr);
    }
    return;
  }
  bool gun = false;
  for (uint32_t candidate : kGunClasses) gun = gun || candidate == weaponClass;
  if (!gun) return;
  m_scriptObject = CreateBSObject(WeaponScript::kClassName, nullptr);
  m_ownsScript = m_scriptObject != nullptr;
  Player* player = m_owner != nullptr ? m_owner->AsPlayer() : nullptr;
  if (WeaponScript* script = WeaponScript::Of(m_scriptObject)) {
    script->SetOwners(this, player != nullptr ? player->GetArms() : nullptr);
  }
}

void PlayerWeaponObject::Shoot(int shootType, int shotCount) {
  if (CWeapon* weapon = m_weapon.Get()) {
    weapon->Shoot(static_cast<CWeapon::EWeaponShootType>(shootType), static_cast<float>(shotCount), -1.0f);
  }
}

void PlayerWeaponObject::AimAlongView() {
  CWeapon* weapon = m_weapon.Get();
  Player* player = m_owner != nullptr ? m_owner->AsPlayer() : nullptr;
  const CCamera* camera = player != nullptr ? player->GetCamera() : nullptr;
  // Without a weapon or a player's camera nothing is written, so the earlier muzzle position and
  // direction stay. Both values come from the same matrix and therefore agree.
  if (weapon == nullptr || camera == nullptr) return;
  const CMatrix& view = camera->GetTMLocalToWorld();
  weapon->SetMuzzlePosition(view.GetPos());
  weapon->SetFiringDirection(view.GetFront());
}

void PlayerWeaponObject::Init(uint32_t typeId, int weaponArgument, SceneNode* owner) {
  m_definitionCrc = typeId;
  m_owner = owner;
  // The old weapon is given back before the new one is made, so rebinding never holds two weapons
  // for one model.
  if (CWeapon* old = m_weapon.Get()) CWeaponFactory::DestroyWeapon(old);
  m_weapon = nullptr;
  const WeaponProperties* properties =
      typeId != 0 ? CWeaponFactory::GetWeaponPropertiesByCRC(static_cast<int>(typeId)) : nullptr;
  if (properties != nullptr) {
    CWeapon::InitStruct init;
    init.weaponId = typeId;
    init.properties = properties;
    init.owner = owner;
    init.initialAmmo = static_cast<int16_t>(weaponArgument);
    m_weapon = CWeapon::Create(init);
  }
  if (CWeapon* weapon = m_weapon.Get()) {
    // In first person only the model is drawn, never the weapon's own mesh.
    weapon->StaticObjectSetDrawEnabled(false);
    m_weaponTypeCrc = weapon->GetProperties().weaponClass;
    // Only a positive value replaces the field of view; with 0 the model keeps the one it had.
    if (weapon->GetProperties().zoomFieldOfView > 0.0f) m_zoomFov = weapon->GetProperties().zoomFieldOfView;
    m_clipSize = weapon->GetProperties().clipSize;
  }
  // If no record has the id, the aiming values keep what they held before.
  if (const ResourceManager::PlayerWeaponDefStruct* definition = FindDefinition(typeId)) {
    m_zoomKind = definition->zoomKind;
    m_zoomStep = definition->zoomStep;
    m_minimumZoomFov = definition->minimumZoomView;
    m_maximumZoomFov = definition->maximumZoomView;
    m_hasAimOverlay = definition->aimOverlay != nullptr;
    m_sniperScope = definition->sniperScope;
    // A scope starts at its widest zoom.
    if (m_zoomKind == ResourceManager::PlayerWeaponDefStruct::kMagnifyingScope && m_maximumZoomFov > 0.0f) {
      // Runs after the weapon's own zoom value and overrides it: with 20 from the weapon and a
      // maximum of 40, the scope starts at 40.
      m_zoomFov = m_maximumZoomFov;
    }
  }
  // Must follow the creation of the weapon, whose class selects the script.
  SetupWeaponScript();
  // Other flags survive: 0x98 becomes 0x18, so ready and idle stay set.
  m_stateFlags &= ~kInitClearedFlags;
  m_equipped = false;
}

bool PlayerWeaponObject::HasSniperScopeAttached() const {
  if (m_sniperScope) return true;
  const CWeapon* weapon = m_weapon.Get();
  // Without a weapon the loop ends at once and the answer is no.
  for (int i = 0; weapon != nullptr && i < weapon->GetNumModifiers(); ++i) {
    const WeaponModifier* modifier = weapon->GetModifier(i);
    if (modifier != nullptr && modifier->m_sniperScope) return true;
  }
  return false;
}

void PlayerWeaponObject::SetEquipped(bool equipped) {
  m_equipped = equipped;
  if (CWeapon* weapon = m_weapon.Get()) weapon->SetEquipped(equipped);
}

void PlayerWeaponObject::SetAmmo(int clip, int reserve) {
  if (CWeapon* weapon = m_weapon.Get()) {
    // While a weapon exists it alone holds the counts, and GetClip and GetReserve read them from
    // it; the model's own fields are left untouched. Negative counts must not be passed, as the
    // casts would make them huge.
    weapon->SetAmmo(static_cast<unsigned int>(clip), static_cast<unsigned int>(reserve));
    return;
  }
  m_clip = clip;
  m_reserve = reserve;
}

int PlayerWeaponObject::GetClip() const {
  const CWeapon* weapon = m_weapon.Get();
  return weapon != nullptr ? weapon->GetClip() : m_clip;
}

int PlayerWeaponObject::GetReserve() const {
  const CWeapon* weapon = m_weapon.Get();
  return weapon != nullptr ? weapon->GetReserve() : m_reserve;
}

// With clip size 8, 3 rounds in the clip and 20 in reserve, a reload is allowed, unless the weapon
// reloads only when empty; then it must wait until the clip is at 0.
bool PlayerWeaponObject::IsOkToReload() const {
  const CWeapon* weapon = m_weapon.Get();
  const int clipSize = weapon != nullptr ? weapon->GetProperties().clipSize : m_clipSize;
  const int clip = GetClip();
  if (clip >= clipSize || GetReserve() <= 0) return false;
  return !(weapon != nullptr && weapon->GetProperties().reloadOnlyWhenEmpty && clip > 0);
}

void PlayerWeaponObject::DoneReloading() {
  if (CWeapon* weapon = m_weapon.Get()) {
    weapon->DoneReloading();
    return;
  }
  // Moves what the clip lacks, or the whole reserve if that is less. With size 8 and 3 in the
  // clip, a reserve of 20 moves 5 and leaves 15, while a reserve of 2 moves 2 and leaves 0. The
  // sum of clip and reserve does not change.
  const int moved = m_clip + m_reserve < m_clipSize ? m_reserve : m_clipSize - m_clip;
  m_clip += moved;
  m_reserve -= moved;
}
