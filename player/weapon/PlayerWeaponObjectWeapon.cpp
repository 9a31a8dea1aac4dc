// The weapon model's in-world weapon: made from the record when the model is bound,
// holding the clip and reserve, reloaded through it and given back with the model.
#include "anim/Choreographer.h"
#include "core/GameTicks.h"
#include "core/MathFun.h"
#include "objects/CStaticObject.h"
#include "objects/CWeapon.h"
#include "objects/CWeaponFactory.h"
#include "objects/MeshActorManager.h"
#include "scene/WeaponClass.h"
#include "player/body/FirstPersonObject.h"
#include "game/CGameSettings.h"
#include "player/body/PlayerArms.h"
#include "player/weapon/PlayerWeaponHandler.h"
#include "player/weapon/IWeaponHolder.h"
#include "player/weapon/PlayerWeaponObject.h"
#include "scene/IAvatarContext.h"
#include "player/weapon/WeaponScriptKinds.h"
#include "render/CAnimLight.h"
#include "render/CCamera.h"
#include "render/CRigidRenderNode.h"
#include "scene/CScene.h"
#include "scriptobjects/BSUtil.h"
#include "input/Tutorials.h"

namespace {

// State flags Init clears: a fire point found, a script bit, equipped.
constexpr uint32_t kInitClearedFlags = 0x04 | 0x40 | 0x80;
// Frames to seconds for the holstered reload.
using kestrel::core::kDegreesToRadians;

}  // namespace

// Lets go of what the model made or holds. The script object is destroyed only when m_ownsScript
// says SetupWeaponScript created it; a script set by other means is left alone. The other objects
// are looked up through their handles and skipped when already gone.
PlayerWeaponObject::~PlayerWeaponObject() {
  if (CWeapon* weapon = m_weapon.Get()) CWeaponFactory::DestroyWeapon(weapon);
  if (m_ownsScript) DestroyBSObject(GetScriptObject());
  MeshActor::Manager::DeallocateMeshActor(m_meshActor.Get());
  FreeAimOverlay();
  FreeAimMask();
  if (CStaticObject* flash = m_muzzleFlash.Get()) flash->MarkForDestruction(0);
  if (CAnimLight* light = m_muzzleLight.Get()) light->MarkForDestruction(0);
  // The map's marker goes with any model; the next frame a map is held makes another.
  if (CStaticObject* marker = pPlayerLoc.Get()) marker->MarkForDestruction(0);
  // Cleared at once, so that GetPlayerMapMarker makes a new marker rather than returning the one
  // just marked for destruction.
  pPlayerLoc = nullptr;
}

// Replaces the model's script to suit the current weapon, so it has to run after the weapon is
// made. The first kind in the list that accepts the weapon class decides, which makes the list's
// order matter. A model without a weapon asks with class 0.
void PlayerWeaponObject::SetupWeaponScript() {
  if (m_ownsScript) DestroyBSObject(GetScriptObject());
  SetScript(nullptr);
  m_ownsScript = false;
  const CWeapon* weapon = m_weapon.Get();
  const uint32_t weaponClass = weapon != nullptr ? weapon->GetProperties().weaponClass : 0;
  for (const WeaponScriptKind& kind : g_weaponScripts.kinds) {
    if (!kind.runs(weaponClass)) continue;
    // Ends the search instead of trying the next kind, so a later entry that accepts the same
    // class does not step in during multiplayer.
    if (kind.singlePlayerOnly && g_GameSettings.IsMultiplayer()) return;
    SetScript(CreateBSObject(kind.className, nullptr));
    m_ownsScript = GetScriptObject() != nullptr;
    kind.setOwners(GetScriptObject(), *this);
    return;
  }
}

// Fires the in-world weapon, then runs the mesh actor if there is one, and turns the magazine
// angle back by one step. The step is given in degrees and kept in radians: at 60 degrees a shot,
// three shots bring the angle from 0 to about -3.14. It accumulates until DoneReloading or a new
// bind resets it. Without a weapon nothing happens.
void PlayerWeaponObject::Shoot(int shootType, int shotCount) {
  CWeapon* weapon = m_weapon.Get();
  if (weapon == nullptr) return;
  weapon->Shoot(static_cast<CWeapon::EWeaponShootType>(shootType), static_cast<float>(shotCount), -1.0f);
  if (MeshActor::GameObjectInstance* actor = m_meshActor.Get()) actor->Execute();
  m_shotRotationAngle -= weapon->GetProperties().perShotRotation * kDegreesToRadians;
}

void PlayerWeaponObject::GetAngleAndAxis(float& angle, int& axis) const {
  angle = m_shotRotationAngle;
  axis = kShotRotationAxis;
}

// A weapon that turns its magazine on each shot has the choreographer turn the
// magazine joint, from 0; a rebind does not set the modifier up twice.
void PlayerWeaponObject::SetupShotRotation() {
  // Reset before the early return, so a rebind to a weapon that does not turn its magazine keeps
  // no angle from the previous one.
  m_shotRotationAngle = 0.0f;
  const CWeapon* weapon = m_weapon.Get();
  if (weapon == nullptr || !(weapon->GetProperties().perShotRotation > 0.0f)) return;
  ORVO::Anim::Pose::Choreographer& choreographer = GetChoreographer();
  if (!m_rotationModifierReady) choreographer.InitializeRotationModifier();
  m_rotationModifierReady = true;
  choreographer.SetJointRotationModifierAxis(kShotRotationAxis);
  choreographer.SetJointRotationModifierAngle(0.0f);
}

// Binds the model to a weapon type and an owner, and can run again on a bound model: the old
// weapon is destroyed before the new one is made. A type of 0, or one without properties, leaves
// no weapon, and the ammo methods then use the model's own counts. The weapon has to exist before
// SetupWeaponScript and SetupShotRotation, since both read its properties.
void PlayerWeaponObject::Init(uint32_t typeId, int weaponArgument, SceneNode* owner) {
  m_definitionCrc = typeId;
  m_owner = owner;
  if (CWeapon* old = m_weapon.Get()) CWeaponFactory::DestroyWeapon(old);
  m_weapon = nullptr;
  const WeaponProperties* properties =
      typeId != 0 ? CWeaponFactory::GetWeaponPropertiesByCRC(static_cast<int>(typeId)) : nullptr;
  if (properties != nullptr) {
    CWeapon::InitStruct init;
    init.weaponId = typeId;
    init.properties = properties;
    init.owner = owner;
    // Narrowed to 16 bits, so the argument must lie between -32768 and 32767 to arrive unchanged.
    init.initialAmmo = static_cast<int16_t>(weaponArgument);
    m_weapon = CWeapon::Create(init);
  }
  if (CWeapon* weapon = m_weapon.Get()) {
    // In first person only the model is drawn, never the weapon's own mesh.
    weapon->StaticObjectSetDrawEnabled(false);
    // Holds the weapon's class despite its name; the type id is kept in m_definitionCrc.
    // StartReloading compares this value with kScopedRifle.
    m_weaponTypeCrc = weapon->GetProperties().weaponClass;
    if (weapon->GetProperties().zoomFieldOfView > 0.0f) m_zoomFov = weapon->GetProperties().zoomFieldOfView;
    m_clipSize = weapon->GetProperties().clipSize;
  }
  if (const ResourceManager::PlayerWeaponDefStruct* definition = FindDefinition(typeId)) {
    m_zoomKind = definition->zoomKind;
    m_zoomStep = definition->zoomStep;
    m_minimumZoomFov = definition->minimumZoomView;
    m_maximumZoomFov = definition->maximumZoomView;
    m_sniperScope = definition->sniperScope;
    // A scope starts at its widest zoom.
    if (m_zoomKind == ResourceManager::PlayerWeaponDefStruct::kMagnifyingScope && m_maximumZoomFov > 0.0f) {
      // Runs after the weapon's own zoom was taken and so wins over it: with 30 from the
      // properties and a maximum of 40 here, a scope starts at 40.
      m_zoomFov = m_maximumZoomFov;
    }
  }
  // The model hangs under its player, who places it with the arms each frame, and
  // draws in the first-person bins.
  SetTMLocalToWorld(CMatrix(true));
  FirstPersonObject::SetRenderBins(*this, PlayerArms::kWeaponBin, PlayerArms::kWeaponCardBin, owner);
  // Only a player's model is attached to its owner; the identity matrix puts it at the owner's
  // origin until it is placed.
  if (PlayerContextOf(owner) != nullptr) {
    CScene::g_scene.Attach(*this, *owner, InheritFromParent::All, KeepTransform::Local, CMatrix(true));
  }
  SetupWeaponScript();
  m_stateFlags &= ~kInitClearedFlags;
  m_equipped = false;
  InitHandPartitions();
  SetupShotRotation();
  // The flash waits hidden at the muzzle joint. Both of its bins are the card bin, so its opaque
  // and translucent parts are drawn in the same pass.
  if (CStaticObject* flash = m_muzzleFlash.Get()) {
    CScene::g_scene.Add(*flash, nullptr);
    flash->Attach(*this, InheritFromParent::All, kMuzzleJoint);
    flash->StaticObjectSetDrawEnabled(false);
    if (CRigidRenderNode* node = flash->GetRenderNode()) {
      node->m_primaryBin = static_cast<ERenderBins>(PlayerArms::kWeaponCardBin);
      node->m_translucentBin = static_cast<ERenderBins>(PlayerArms::kWeaponCardBin);
    }
  }
}

// The definition's own scope answers first, then the weapon's modifiers. A modifier counts even
// when its m_attached is false, unlike in PreMeshDraw.
bool PlayerWeaponObject::HasSniperScopeAttached() const {
  if (m_sniperScope) return true;
  const CWeapon* weapon = m_weapon.Get();
  for (int i = 0; weapon != nullptr && i < weapon->GetNumModifiers(); ++i) {
    const WeaponModifier* modifier = weapon->GetModifier(i);
    if (modifier != nullptr && modifier->m_sniperScope) return true;
  }
  return false;
}

// Keeps the model's flag and the weapon's in step; UpdateAutoReload reads the model's.
void PlayerWeaponObject::SetEquipped(bool equipped) {
  m_equipped = equipped;
  if (CWeapon* weapon = m_weapon.Get()) weapon->SetEquipped(equipped);
}

// The counts live in the weapon while there is one, and in m_clip and m_reserve otherwise; GetClip
// and GetReserve make the same choice. Both arguments must be zero or more, because the weapon
// takes them as unsigned.
void PlayerWeaponObject::SetAmmo(int clip, int reserve) {
  if (CWeapon* weapon = m_weapon.Get()) {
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

bool PlayerWeaponObject::WeaponHasModifier(uint32_t id) const {
  const CWeapon* weapon = m_weapon.Get();
  return weapon != nullptr && weapon->HasModifierId(id);
}

int PlayerWeaponObject::CountSpecialReload() {
  // Read before the counter moves, so the caller gets the parity of the reload now being counted.
  const int parity = GetSpecialReloadParity();
  // Counted in unsigned arithmetic so the counter wraps rather than overflows.
  m_specialReloadCounter = static_cast<int32_t>(static_cast<uint32_t>(m_specialReloadCounter) + 1u);
  return parity;
}

int PlayerWeaponObject::GetReserve() const {
  const CWeapon* weapon = m_weapon.Get();
  return weapon != nullptr ? weapon->GetReserve() : m_reserve;
}

// Needs room in the clip and rounds in reserve. With a clip size of 8, a clip of 3 and a reserve
// of 10 the answer is yes, unless the weapon reloads only when empty; then the clip has to reach 0
// first.
bool PlayerWeaponObject::IsOkToReload() const {
  const CWeapon* weapon = m_weapon.Get();
  const int clipSize = weapon != nullptr ? weapon->GetProperties().clipSize : m_clipSize;
  const int clip = GetClip();
  if (clip >= clipSize || GetReserve() <= 0) return false;
  return !(weapon != nullptr && weapon->GetProperties().reloadOnlyWhenEmpty && clip > 0);
}

// A player's reload of anything but the grenade and the scoped rifle asks for the
// reload tutorial.
void PlayerWeaponObject::StartReloading() {
  // Marks the reload as running; ReloadSingle and DoneReloading raise the flag again.
  m_reloadFlags = static_cast<uint8_t>(m_reloadFlags & ~kReloadDoneFlag);
  if (CWeapon* weapon = m_weapon.Get()) weapon->StartReloading();
  const IAvatarContext* player = PlayerContextOf(m_owner);
  const IWeaponHolder* holder = SceneNodeCast<IWeaponHolder>(m_owner);
  if (player == nullptr || holder == nullptr || holder->GetCurrentPlayerWeapon() == holder->GetGrenadePlayerWeapon()) {
    return;
  }
  if (m_weaponTypeCrc == kScopedRifle) return;
  RequestTutorial(Tutorials::TUTORIAL_RELOAD, player->GetPlayerIndex());
}

// Moves one round, so 3 in the clip and 10 in reserve become 4 and 9. The done flag is raised even
// when the clip is full or the reserve empty and nothing moves. Going through SetAmmo makes it
// work with or without an in-world weapon.
void PlayerWeaponObject::ReloadSingle() {
  m_reloadFlags |= kReloadDoneFlag;
  const CWeapon* weapon = m_weapon.Get();
  const int capacity = weapon != nullptr ? weapon->GetProperties().clipSize : m_clipSize;
  const int clip = GetClip();
  const int reserve = GetReserve();
  if (clip < capacity && reserve > 0) SetAmmo(clip + 1, reserve - 1);
}

// Reloads a holstered weapon once it has been away long enough, with dt converted from ticks to
// seconds. Equipping it, or having nothing to reload, zeroes the timer, so partial waits do not
// add up. After a reload the timer stays above the limit, which sends the next update to the
// reset.
void PlayerWeaponObject::UpdateAutoReload(float dt) {
  if (!m_equipped && m_holsteredReloadTimer < kHolsteredReloadSeconds && IsOkToReload()) {
    m_holsteredReloadTimer += dt * kSecondsPerTick;
    if (m_holsteredReloadTimer > kHolsteredReloadSeconds) DoneReloading();
    return;
  }
  m_holsteredReloadTimer = 0.0f;
}

void PlayerWeaponObject::DoneReloading() {
  m_reloadFlags |= kReloadDoneFlag;
  m_shotRotationAngle = 0.0f;
  if (CWeapon* weapon = m_weapon.Get()) {
    weapon->DoneReloading();
    return;
  }
  // Takes what the clip lacks, or the whole reserve if that is less. With a clip size of 8 and 3
  // loaded, a reserve of 10 moves 5 and leaves 8 and 5; a reserve of 2 moves 2 and leaves 5 and 0.
  const int moved = m_clip + m_reserve < m_clipSize ? m_reserve : m_clipSize - m_clip;
  m_clip += moved;
  m_reserve -= moved;
}

// Sets the parts for this draw, and PostMeshDraw puts them back. A part id of 0 means the
// definition names no such part. Attached modifiers come last, so their changes win over the sight
// swap.
void PlayerWeaponObject::PreMeshDraw(ORVO::Anim::Pose::Mesh& mesh) {
  if (m_ironSights && m_definition != nullptr) {
    if (m_definition->ironSightPart != 0) mesh.Show(m_definition->ironSightPart);
    if (m_definition->hipPart != 0) mesh.Hide(m_definition->hipPart);
  }
  const CWeapon* weapon = m_weapon.Get();
  for (int i = 0; weapon != nullptr && i < weapon->GetNumModifiers(); ++i) {
    const WeaponModifier* modifier = weapon->GetModifier(i);
    if (modifier != nullptr && modifier->m_attached) modifier->ModifyPartVisibilityOf(&mesh);
  }
}

void PlayerWeaponObject::PostMeshDraw(ORVO::Anim::Pose::Mesh& mesh) {
  if (m_definition == nullptr) return;
  const int count = m_definition->defaultVisiblePartCount;
  // Hiding everything first also undoes what the modifiers showed. With a count of 0 the mesh
  // keeps its parts, and only the sight swap below is reversed. The second loop bound keeps a
  // larger count from reading past the array.
  if (count > 0) {
    mesh.HideAll();
    for (int i = 0; i < count && i < ResourceManager::PlayerWeaponDefStruct::kMaxDefaultVisibleParts; ++i) {
      mesh.Show(m_definition->defaultVisibleParts[i]);
    }
  }
  if (m_ironSights) {
    if (m_definition->ironSightPart != 0) mesh.Hide(m_definition->ironSightPart);
    if (m_definition->hipPart != 0) mesh.Show(m_definition->hipPart);
  }
}
