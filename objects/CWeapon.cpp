// A weapon: its life cycle with its muzzle flash and ejected shells, ammunition,
// heat, sounds and modifiers. How it fires lives beside this file (CWeaponFiring.cpp).

#include "objects/CWeapon.h"

#include <cmath>

#include "audio/GameSoundEvents.h"
#include "core/MathFun.h"
#include "core/MathRandom.h"
#include "core/Print.h"
#include "effects/CPSManager.h"
#include "game/CGameSettings.h"
#include "game/Services.h"
#include "objects/CBulletFactory.h"
#include "objects/CThrownBullet.h"
#include "objects/CThrownObject.h"
#include "objects/CWeaponFactory.h"
#include "objects/ObjectClassRegistrations.h"
#include "objects/PropertyModHandler.h"
#include "objects/SpecialThrownObjects.h"
#include "objects/StaticObjectFactory.h"
#include "render/CAnimLightManager.h"
#include "render/CRigidRenderNode.h"
#include "render/CStaticMesh.h"
#include "scene/CScene.h"
#include "scene/CollisionGroups.h"
#include "scene/IAvatarContext.h"

namespace {

namespace RM = Vantor::ResourceManager;
constexpr uint32_t kMeleeImpactAlias = 0xCFC4A9F1u;
constexpr uint32_t kOverheatAlias = 0x6CEAF9BFu;
// A weapon's mesh fades out between these distances from the view.
constexpr float kFadeNear = 25.0f;
constexpr float kFadeFar = 30.0f;
// The flash object fades out between 10 and 15.
constexpr float kFlashFadeNear = 10.0f;
constexpr float kFlashFadeFar = 15.0f;
// Upper bound of the random z at which SetupMuzzleFlash first places the flash; MakeMuzzleEffects
// replaces that placement when it puts the flash at the muzzle.
constexpr float kFlashMaxOffset = 20.0f;
// Each shot draws the flash's base alpha anew between these two bounds, so that successive flashes
// differ in strength.
constexpr float kFlashAlphaMin = 0.1f;
constexpr float kFlashAlphaMax = 0.5f;
constexpr int kFlashPurpose = 6;
// The muzzle light of a mounted machine gun and of every other weapon.
constexpr uint32_t kMountedGunMuzzleLight = 0xDE467EB0u;
constexpr uint32_t kMuzzleLight = 0x15486397u;
// The spent shell of a computer-controlled shooter's shot, made only within this squared
// distance of the first player (10 units).
constexpr uint32_t kEjectedShellType = 0x1F3EA5CDu;
constexpr float kShellDistanceSquared = 100.0f;
using kestrel::core::kHalfPi;
// The bullet collision id from the owner's collision id and the projectile kind.
uint32_t BulletCollisionIdFor(uint32_t ownerId, bool projectile) {
  // The three ids of the first group share one pair of results. An owner id outside the listed
  // cases gives CLSN_ID_NONE, so a carrier whose own id does not tell its side needs
  // SetBulletCollisionId after the weapon is made.
  switch (ownerId) {
    case CLSN_ID_AXIS_CHARACTER:
    case CLSN_ID_AXIS_TARGET:
    case CLSN_ID_COMMON_TARGET: return projectile ? CLSN_ID_AXIS_BULLET : CLSN_ID_AXIS_THROWN;
    case CLSN_ID_PLAYER: return projectile ? CLSN_ID_PLAYER_BULLET : CLSN_ID_PLAYER_THROWN;
    case CLSN_ID_ALLIED_CHARACTER: return projectile ? CLSN_ID_ALLIED_BULLET : CLSN_ID_ALLIED_THROWN;
    default: return CLSN_ID_NONE;
  }
}
// Saturates instead of wrapping: 40000 becomes 32767, where a plain cast to 16 bits would give
// -25536 and turn a large ammunition count negative.
int16_t Clamp16(int32_t value) {
  if (value > 32767) return 32767;
  if (value < -32768) return -32768;
  return static_cast<int16_t>(value);
}

}  // namespace

ResourceManager::EnemyWeaponHandler* CWeapon::sEnemyWeaponHandler = nullptr;
ResourceManager::WeaponModifierHandler* CWeapon::sWeaponModifierHandler = nullptr;

// The null tests let a second call keep the handlers made by the first; it registers those same
// objects again.
void CWeapon::InitClass() {
  ObjectClassRegistrations::StartUp();
  ResourceManager::PropertyModHandler::RegisterWithResourceManager();
  if (sEnemyWeaponHandler == nullptr) sEnemyWeaponHandler = new ResourceManager::EnemyWeaponHandler;
  if (sWeaponModifierHandler == nullptr) sWeaponModifierHandler = new ResourceManager::WeaponModifierHandler;
  if (sEnemyWeaponHandler != nullptr) RM::Register(sEnemyWeaponHandler, RM::CreateID("EnemyWeaponType"));
  if (sWeaponModifierHandler != nullptr) RM::Register(sWeaponModifierHandler, RM::CreateID("WeaponModifierType"));
}

// The handler objects are not deleted and the pointers stay set, so a null test on them tells
// whether InitClass has run, not whether the records are still loaded.
void CWeapon::Shutdown() {
  if (sEnemyWeaponHandler != nullptr) sEnemyWeaponHandler->Shutdown();
  if (sWeaponModifierHandler != nullptr) sWeaponModifierHandler->Shutdown();
}

WeaponModifier* CWeapon::FindModifier(unsigned int id) {
  return sWeaponModifierHandler != nullptr ? sWeaponModifierHandler->FindModifier(id) : nullptr;
}

// The properties are tested before a pool slot is asked for, so a refused weapon takes none.
CWeapon* CWeapon::Create(InitStruct& init) {
  if (init.properties == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "no properties for weapon with crc: 0x%x \n", init.weaponId);
    return nullptr;
  }
  CWeapon* weapon = nullptr;
  AllocGameObject(CWeaponFactory::GetPool(), weapon, init);
  return weapon;
}

// The order of steps matters. The modified properties come first, because the reserve, the first
// clip, the bullet collision id and the muzzle flash's thrown-weapon test read them. For a
// capacity of 120, a clip of 30 and 90 initial cartridges, the reserve starts at 90, the
// multiplayer reserve limit is 120 - 30 = 90, and DoneReloading leaves 30 in the clip and 60 in
// reserve.
CWeapon::CWeapon(InitStruct& init)
    : m_base(init.properties), m_weaponId(init.weaponId), m_owner(init.owner) {
  CStaticObject::Init();
  CStaticMesh* mesh = m_base != nullptr ? m_base->mesh : nullptr;
  SetMesh(mesh);
  // The floor turns the random number into a whole step from 0 to 4, so the pitch is one of 0.8,
  // 0.9, 1.0, 1.1 or 1.2 and stays with the weapon for its life.
  m_npcSoundPitch = 0.8f + 0.1f * std::floor(MathFunRandomReal(0.0f, 4.9f));
  if (m_base != nullptr && m_base->mesh != nullptr) {
    CVector3 right;
    CVector3 front;
    CVector3 up;
    m_base->mesh->GetBasis(right, front, up);
    // 61 percent of the y part of the mesh's front vector, but at least 0.299: a y of 1.0 gives
    // 0.61, while 0.4 gives 0.244 and is raised to 0.299.
    const float pullBack = 0.61f * front.y;
    m_pullBackDistance = pullBack < 0.299f ? 0.299f : pullBack;
  }
  RecomputeModifiedProperties();
  const int16_t initial = init.initialAmmo;
  m_reserve = initial < m_modified.ammoCapacity ? initial : m_modified.ammoCapacity;
  // No modifier is attached yet, so the base clip size equals the modified one here. The limit is
  // not worked out again when modifiers change; in multiplayer only SetMaxAmmoMP moves it.
  const int32_t maxReserve = m_modified.ammoCapacity - (m_base != nullptr ? m_base->clipSize : 0);
  m_maxReserveMP = Clamp16(maxReserve > 0 ? maxReserve : 0);
  // Serves as the first fill: the clip is still 0, so a full clip, or whatever there is, moves
  // over from the reserve.
  DoneReloading();
  if (m_owner != nullptr) {
    m_bulletCollisionId = BulletCollisionIdFor(m_owner->GetCollisionId(), m_modified.projectileKind == 1);
  }
  SetScript(nullptr);
  CScene::g_scene.Add(*this, m_owner);
  if (mesh != nullptr && GetRenderNode() != nullptr) {
    GetRenderNode()->Init(mesh);
    GetRenderNode()->SetDistanceFadeValues(kFadeNear, kFadeFar);
  }
  if (sEnemyWeaponHandler != nullptr) m_definition = sEnemyWeaponHandler->FindDefinition(m_weaponId);
  if (m_definition != nullptr) SetupMuzzleFlash(m_definition->muzzleFlashMesh);
}

CWeapon::~CWeapon() = default;

void CWeapon::MarkForDestruction(int frameDelay) {
  // The flash and the muzzle light go with the weapon.
  if (CStaticObject* flash = m_muzzleFlash.Get()) flash->MarkForDestruction(frameDelay);
  // A weapon marked with a delay may live on for some frames; with the handles cleared, a second
  // call skips the flash and the light. The light is destroyed at once, without the delay.
  m_muzzleFlash.Set(nullptr);
  if (CAnimLight* light = m_light.Get()) CAnimLightManager::GetSingleton().DestroyAnimLight(*light);
  m_light.Set(nullptr);
  CStaticObject::MarkForDestruction(frameDelay);
}

void CWeapon::SetupMuzzleFlash(unsigned int type) {
  if (m_modified.weaponClass == WeaponClass::kThrown) return;
  CStaticObject* flash = StaticObjectFactory::AllocateStaticObject(type, kFlashPurpose, -1, nullptr, nullptr, -1);
  if (flash == nullptr) return;
  m_muzzleFlash.Set(flash);
  CMatrix offset;
  // A provisional place. MakeMuzzleEffects later overwrites the whole world matrix with the
  // muzzle's.
  offset.BuildTrans(CVector3(0.0f, 0.0f, MathFunRandomReal(0.0f, kFlashMaxOffset)));
  flash->SetTMLocalToWorld(offset);
  CScene::g_scene.Add(*flash, nullptr);
  flash->Attach(*this, InheritFromParent::All, KeepTransform::World);
  flash->StaticObjectSetDrawEnabled(true);
  if (CStaticMesh* mesh = flash->GetMesh()) mesh->EnableLighting(false);
  if (CRigidRenderNode* node = flash->GetRenderNode()) {
    node->SetDistanceFadeValues(kFlashFadeNear, kFlashFadeFar);
    // A multiplayer player's own view does not show its weapon's flash.
    if (const IAvatarContext* player = MultiplayerPlayerContextOf(m_owner)) {
      node->m_playerFilterOn = 1;
      node->m_playerFilterMode = 0;
      node->m_playerId = static_cast<uint8_t>(player->GetPlayerIndex());
    }
  }
}

// The offset is the world vector from the flash's present position to this weapon's muzzle marker,
// so the flash must be placed before the call and the call repeated after either one moves. A
// flash at (1, 2, 3) and a muzzle at (1, 4, 3) give (0, 2, 0).
void CWeapon::ApplyViewOffsetForMuzzleFlash(CStaticObject* flash, const IAvatarContext* player) {
  CMatrix marker;
  if (flash == nullptr || player == nullptr || GetMesh() == nullptr) return;
  if (!GetMesh()->GetAttachPointMatrix(kMuzzleMarker, marker)) return;
  const CVector3 muzzle = GetTMLocalToWorld().TransformPoint(marker.GetPos());
  if (CRigidRenderNode* node = flash->GetRenderNode()) {
    node->SetOtherViewOffset(muzzle - flash->GetPosition());
    node->m_playerId = static_cast<uint8_t>(player->GetPlayerIndex());
  }
}

void CWeapon::MakeMuzzleEffects() {
  CStaticObject* flash = m_muzzleFlash.Get();
  const int32_t particleCount = m_definition != nullptr ? m_definition->muzzleParticleCount : 0;
  // This return and the marker test below also skip the light and the shell: a weapon with neither
  // flash nor particles, or whose mesh lacks the marker, shows no muzzle effect whatever.
  if (flash == nullptr && particleCount == 0) return;
  CMatrix marker;
  if (GetMesh() == nullptr || !GetMesh()->GetAttachPointMatrix(kMuzzleMarker, marker)) return;
  CMatrix muzzle;
  // The marker is relative to the mesh, so it is multiplied by the weapon's world matrix to give
  // the muzzle in the world; flash, particles and light share the result.
  muzzle.Multiply(marker, GetTMLocalToWorld());
  if (flash != nullptr) {
    muzzle.RotateAroundAxis(CVector3(0.0f, 1.0f, 0.0f), -m_flashRoll);
    flash->SetTMLocalToWorld(muzzle);
    flash->StaticObjectSetDrawEnabled(true);
    flash->SetAlphaBase(MathFunRandomReal(kFlashAlphaMin, kFlashAlphaMax));
  }
  // The count is above 0 only when m_definition is set, so the loop needs no null test on it.
  for (int32_t i = 0; i < particleCount; ++i) {
    SceneNode* system = CPSManager::Create(m_definition->muzzleParticles[i], true);
    if (system != nullptr) system->SetTMLocalToWorld(muzzle);
  }
  // Lights and shells are for computer-controlled shooters the first player sees.
  if (m_owner != nullptr && SceneNodeCast<IAvatarContext>(m_owner) != nullptr) return;
  SceneNode* avatar = CScene::g_scene.GetNumAvatars() > 0 ? CScene::g_scene.GetAvatar(0) : nullptr;
  const IAvatarContext* player = PlayerContextOf(avatar);
  if (player == nullptr) return;
  float facing = 0.0f;
  float distanceSquared = 0.0f;
  player->SceneNodeVisibility(*this, facing, distanceSquared);
  if (facing <= 0.0f) return;
  // The weapon keeps one light. A shot that finds it alive starts it again from its definition;
  // otherwise a new one is made at the muzzle, with the key chosen by weapon class.
  if (CAnimLight* light = m_light.Get()) {
    light->GenerateFromDef();
  } else {
    const uint32_t key =
        m_modified.weaponClass == WeaponClass::kMountedMachineGun ? kMountedGunMuzzleLight : kMuzzleLight;
    m_light.Set(CAnimLightManager::GetSingleton().CreateAnimLight(key, muzzle));
  }
  const bool vehicle = m_owner != nullptr && m_owner->GetRole() == SceneRole::Vehicle;
  // The distance is compared squared, which spares a square root: a shooter 8 units away (64)
  // drops a shell, one 12 units away (144) does not. Vehicles and weapons firing blanks drop none.
  if (!vehicle && distanceSquared <= kShellDistanceSquared && (m_flagsB & kFiresBlanks) == 0) CreateEjectedShell(kEjectedShellType);
}

void CWeapon::CreateEjectedShell(int type) {
  CThrownObject* shell = CreateSpecialThrownObject(nullptr, static_cast<uint32_t>(type));
  if (shell == nullptr) return;
  CMatrix turn(true);
  // Up to a quarter turn either way about each axis, so that shells do not leave in the same pose.
  // The position is set after the turns and so stays 0.1 to the front and 0.1 up in the weapon's
  // axes, whatever the angles.
  turn.RotateAroundAxis(CVector3(1.0f, 0.0f, 0.0f), -MathFunRandomReal(-kHalfPi, kHalfPi));
  turn.RotateAroundAxis(CVector3(0.0f, 1.0f, 0.0f), -MathFunRandomReal(-kHalfPi, kHalfPi));
  turn.RotateAroundAxis(CVector3(0.0f, 0.0f, 1.0f), -MathFunRandomReal(-kHalfPi, kHalfPi));
  turn.SetPos(CVector3(0.0f, 0.1f, 0.1f));
  CMatrix world;
  world.Multiply(turn, GetTMLocalToWorld());
  shell->SetTMLocalToWorld(world);
  shell->SetCollisionId(CLSN_ID_NONE);
  // In the weapon's axes the shell leaves to the right and upward. The tilt about x leaves the
  // rightward speed alone and turns at most about 0.14 of the upward 1.38 forward or backward.
  const CVector3 ejection(MathFunRandomReal(1.5f, 1.8f), 0.0f, MathFunRandomReal(1.35f, 1.38f));
  CMatrix tilt(true);
  tilt.RotateAroundAxis(CVector3(1.0f, 0.0f, 0.0f), -MathFunRandomReal(-0.1f, 0.1f));
  const CVector3 local = tilt.TransformVector(ejection);
  const CMatrix& axes = GetTMLocalToWorld();
  CVector3 velocity = axes.GetRight() * local.x + axes.GetFront() * local.y + axes.GetUp() * local.z;
  // A moving owner's velocity is added, or the shell of a running shooter would seem to fly off
  // backward.
  if (m_owner != nullptr) {
    const CVector3 ownerVelocity = m_owner->GetWorldLinearVelocity();
    if (ownerVelocity.LengthSquared() > 0.0f) velocity += ownerVelocity;
  }
  shell->SetVelocity(velocity);
}

void CWeapon::Destroy() {
  // A slot marks a pooled weapon, which goes back to its pool; without one the weapon was made
  // with new. The object must not be used after the call.
  if (m_slot != nullptr) {
    IGO_Destroy();
  } else {
    delete this;
  }
}

// ---- Ammunition -------------------------------------------------------------------------

int16_t CWeapon::GetMaxAmo() const {
  // In multiplayer the total is the separate reserve limit plus the present clip size, so a
  // modifier that enlarges the clip raises it; elsewhere the capacity is already the total. With a
  // reserve limit of 90 and a clip grown from 30 to 50, multiplayer gives 140.
  if (g_GameSettings.IsMultiplayer()) return Clamp16(m_maxReserveMP + m_modified.clipSize);
  return m_modified.ammoCapacity;
}

int16_t CWeapon::GetMaxReserveAmo() const {
  if (g_GameSettings.IsMultiplayer()) return m_maxReserveMP;
  return Clamp16(m_modified.ammoCapacity - m_modified.clipSize);
}

// The inverse of GetMaxAmo in multiplayer: a total of 150 with a clip of 30 stores 120. A later
// change of clip size shifts the total, since the reserve part is what is kept.
void CWeapon::SetMaxAmmoMP(int32_t total) { m_maxReserveMP = Clamp16(total - m_modified.clipSize); }

// The counts are stored as given, without a limit from the clip size or the capacity; the caller
// must keep them in range and within 16 bits.
void CWeapon::SetAmmo(unsigned int clip, unsigned int reserve) {
  m_clip = static_cast<int16_t>(clip);
  m_reserve = static_cast<int16_t>(reserve);
}

void CWeapon::Empty() { m_clip = m_reserve = 0; }

void CWeapon::DecreaseAmmoCount() {
  int16_t& counter = m_modified.clipSize == 0 ? m_reserve : m_clip;
  if (counter > 0) --counter;
}

void CWeapon::SetInfiniteAmo(bool on) {
  m_flagsA = static_cast<uint8_t>(on ? (m_flagsA | kInfiniteAmmo) : (m_flagsA & ~kInfiniteAmmo));
}

void CWeapon::SetNotConsumingAmmo(bool on) {
  m_flagsB = static_cast<uint8_t>(on ? (m_flagsB | kNotConsumingAmmo) : (m_flagsB & ~kNotConsumingAmmo));
}

void CWeapon::SetFiresBlanks(bool on) {
  m_flagsB = static_cast<uint8_t>(on ? (m_flagsB | kFiresBlanks) : (m_flagsB & ~kFiresBlanks));
}

void CWeapon::SetFireDisabled(bool on) {
  m_flagsB = static_cast<uint8_t>(on ? (m_flagsB | kFireDisabled) : (m_flagsB & ~kFireDisabled));
}

void CWeapon::SetEquipped(bool on) {
  m_flagsA = static_cast<uint8_t>(on ? (m_flagsA | kEquipped) : (m_flagsA & ~kEquipped));
}

void CWeapon::AddAmo(int16_t count, bool noAutoReload) {
  // Cartridges go to the reserve; moving them into the clip is a reload, which the
  // weapon's owner runs (StartReloading, DoneReloading): a player holding the weapon
  // empty starts one. Grenades refill at once.
  if ((m_flagsA & kEquipped) != 0 && !noAutoReload && m_clip + m_reserve == 0 && m_owner != nullptr) {
    if (IAvatarContext* player = PlayerContextOf(m_owner)) player->ReloadWeapon();
  }
  // The limit is applied after the grenade refill, so that the clip takes its share first. With a
  // clip size of 1, an empty clip, a reserve of 3 at its limit of 3 and one grenade added, the
  // reserve goes to 4, the clip takes one and 3 remain; limiting first would lose a grenade.
  m_reserve = Clamp16(m_reserve + count);
  if (m_modified.weaponClass == WeaponClass::kThrown) DoneReloading();
  const int16_t maximum = GetMaxReserveAmo();
  if (m_reserve > maximum) m_reserve = maximum;
}

// No cartridge moves here: DoneReloading fills the clip later, and CancelReloading drops the
// reload with the counts unchanged.
void CWeapon::StartReloading() {
  m_flagsA = static_cast<uint8_t>((m_flagsA | kReloading) & ~kFiring);
  EndFiringLoop();
}

void CWeapon::DoneReloading() {
  m_flagsA = static_cast<uint8_t>(m_flagsA & ~kReloading);
  const int16_t clipSize = m_modified.clipSize;
  // With infinite ammunition the clip is filled and the reserve left untouched.
  if ((m_flagsA & kInfiniteAmmo) != 0) {
    m_clip = clipSize;
    return;
  }
  // The sum of clip and reserve is kept. With a clip size of 30, 5 in the clip and 100 in reserve
  // become 30 and 75, while 5 and 10 become 15 and 0. If a removed modifier left 50 in the clip,
  // the difference is negative and the surplus 20 goes back to the reserve.
  if (m_clip + m_reserve < clipSize) {
    m_clip = Clamp16(m_clip + m_reserve);
    m_reserve = 0;
  } else {
    m_reserve = Clamp16(m_reserve - (clipSize - m_clip));
    m_clip = clipSize;
  }
}

// ---- Heat ---------------------------------------------------------------------------------

void CWeapon::HeatUp() {
  // Reaching the threshold is enough: at 10 per shot and a threshold of 100, the tenth shot from
  // cold overheats. The flag then stays until CoolDown brings the heat to 0, not merely below the
  // threshold.
  m_heat += m_modified.heatPerShot;
  if (m_heat >= m_modified.overheatThreshold) {
    m_flagsB |= kOverheated;
    PlayOverheatSound();
  }
}

// An overheated weapon cools twice as fast but must cool completely: from a heat of 100 it takes a
// dt total of 50, against 100 for one not overheated.
void CWeapon::CoolDown(float dt) {
  m_heat -= dt * (IsOverheated() ? 2.0f : 1.0f);
  if (m_heat <= 0.0f) {
    m_heat = 0.0f;
    m_flagsB = static_cast<uint8_t>(m_flagsB & ~kOverheated);
  }
}

// The flag is restored before the cooling, because CoolDown picks its rate by it. An overheated
// heat of 40 with a cooldown of 15 ends at 10, still overheated; a cooldown of 20 ends at 0 and
// clears the flag.
void CWeapon::RestoreHeatSettings(bool overheated, float heat, float cooldown) {
  m_flagsB = static_cast<uint8_t>(overheated ? (m_flagsB | kOverheated) : (m_flagsB & ~kOverheated));
  m_heat = heat;
  if (heat > 0.0f) CoolDown(cooldown);
}

// ---- Sounds ---------------------------------------------------------------------------------

void CWeapon::PlayPCDryFireSound() {
  if (m_owner == nullptr || SceneNodeCast<IAvatarContext>(m_owner) == nullptr) return;
  GunshotSoundEvent event;
  event.dryFire = true;
  event.player = 1;
  event.emitter.position = m_owner->GetPosition();
  event.gunType = m_modified.soundIndex;
  event.clipSize = m_modified.clipSize;
  event.clipCount = m_clip;
  event.SendEvent();
}

// Sounds from the stored muzzle position, which the holder must have set with SetMuzzlePosition;
// the overheat sound does the same.
void CWeapon::PlayNPCMeleeImpactSound() {
  SoundAliasEvent event(kMeleeImpactAlias, PositionSoundEmitter{m_muzzlePosition});
  event.SendEvent();
}

void CWeapon::PlayOverheatSound() {
  SoundAliasEvent event(kOverheatAlias, PositionSoundEmitter{m_muzzlePosition});
  event.SendEvent();
}

// ---- Modifiers -------------------------------------------------------------------------------

bool CWeapon::HasModifierId(uint32_t id) const {
  for (int32_t i = 0; i < m_numModifiers; ++i) {
    if (m_modifiers[i]->m_id == id) return true;
  }
  return false;
}

// Keeps the list sorted by rising m_order, a newcomer going before entries of equal order: adding
// order 3 to 1, 3, 5 puts it at index 1. A modifier whose id is already listed, or one beyond the
// eighth, is ignored without notice. The list holds pointers, so the record must outlive its stay
// here.
void CWeapon::AddModifier(WeaponModifier& modifier) {
  if (HasModifier(modifier) || m_numModifiers >= kMaxModifiers) return;
  int32_t at = m_numModifiers;
  for (int32_t i = 0; i < m_numModifiers; ++i) {
    if (m_modifiers[i]->m_order >= modifier.m_order) {
      at = i;
      break;
    }
  }
  // Shifts from the end down, so that no entry is overwritten before it has been moved.
  for (int32_t i = m_numModifiers; i > at; --i) m_modifiers[i] = m_modifiers[i - 1];
  m_modifiers[at] = &modifier;
  ++m_numModifiers;
  RecomputeModifiedProperties();
}

// Matches by address, while AddModifier rejects by id, so another record with the same id removes
// nothing. The counts are not adjusted to a changed clip size; the next DoneReloading does that.
void CWeapon::RemoveModifier(WeaponModifier& modifier) {
  for (int32_t i = 0; i < m_numModifiers; ++i) {
    if (m_modifiers[i] != &modifier) continue;
    for (int32_t j = i; j + 1 < m_numModifiers; ++j) m_modifiers[j] = m_modifiers[j + 1];
    m_modifiers[--m_numModifiers] = nullptr;
    RecomputeModifiedProperties();
    return;
  }
}

WeaponModifier* CWeapon::GetModifier(int index) const {
  return index >= 0 && index < m_numModifiers ? m_modifiers[index] : nullptr;
}

WeaponModifier* CWeapon::LauncherModifier() const {
  for (int32_t i = 0; i < m_numModifiers; ++i) {
    // The list is sorted, so among several launchers the one with the lowest m_order wins.
    if (m_modifiers[i]->m_launcher != 0) return m_modifiers[i];
  }
  return nullptr;
}

void CWeapon::RecomputeModifiedProperties() {
  // Starts again from the base record each time, so effects do not pile up and a removed modifier
  // leaves no trace. The modifiers then apply in list order, each on the result of the one before.
  m_modified = m_base != nullptr ? *m_base : WeaponProperties{};
  for (int32_t i = 0; i < m_numModifiers; ++i) m_modifiers[i]->ModifyPropertiesOf(m_modified);
  kestrel::game::CurrentLevelInfo level;
  if (kestrel::game::g_services.currentLevel != nullptr && kestrel::game::g_services.currentLevel(&level) &&
      level.numbers[0] == 1 && level.numbers[1] == 1) {
    const int32_t difficulty = g_GameSettings.GetDifficulty();
    // Applied after the modifiers, on the level numbered 1, 1 alone: a capacity of 120 becomes 360
    // at difficulty 0 and 240 at difficulty 1. The clamp matters for large values: 12000 tripled
    // is held at 32767.
    if (difficulty == 0) m_modified.ammoCapacity = Clamp16(m_modified.ammoCapacity * 3);
    if (difficulty == 1) m_modified.ammoCapacity = Clamp16(m_modified.ammoCapacity * 2);
  }
}
