#include "objects/CWeapon.h"

#include <cmath>

#include "audio/GameSoundEvents.h"
#include "core/MathRandom.h"
#include "core/Print.h"
#include "game/CGameSettings.h"
#include "game/GameplayStatManager.h"
#include "game/SPlayerProfile.h"
#include "game/Services.h"
#include "objects/CBulletFactory.h"
#include "objects/CProjectileBullet.h"
#include "objects/CThrownBullet.h"
#include "objects/CWeaponFactory.h"
#include "render/CRigidRenderNode.h"
#include "objects/ObjectClassRegistrations.h"
#include "objects/CThrownObject.h"
#include "objects/StaticObjectFactory.h"
#include "effects/CPSManager.h"
#include "player/Player.h"
#include "render/CAnimLightManager.h"
#include "render/CCamera.h"
#include "script/SpecialThrownObjects.h"
#include "scene/CScene.h"
#include "render/CStaticMesh.h"

namespace {

namespace RM = Vantor::ResourceManager;

constexpr float kTwoPi = 6.2831853f;
constexpr float kDefaultLobAngle = 0.2617991864681244f;
constexpr float kDegreesToRadians = 0.01745329238474369f;
constexpr float kBlankFireLife = 29.97f;
constexpr uint32_t kLaunchedCollisionId = 9;
constexpr uint32_t kMeleeImpactAlias = 0xCFC4A9F1u;
constexpr uint32_t kOverheatAlias = 0x6CEAF9BFu;
constexpr uint32_t kTankMainGun = 0xB290D783u;
constexpr int kScriptEventBulletFired = 25;
constexpr int kScriptEventTimerRunOut = 26;
constexpr float kPlayerSpreadFactor = 0.1f;
// The fire-grenades cheat turns the shots of these gun classes into grenades of one type.
constexpr uint32_t kFireGrenadeClasses[] = {0x985ED31Cu, WeaponClass::kRifle, 0x51CE3554u, 0x8F243751u};
constexpr uint32_t kFireGrenadeBulletType = 0x98156AD4u;
// Shots-fired statistics by weapon.
constexpr int kShotStatRifle = 0;
constexpr int kShotStatMountedGun = 1;
constexpr int kShotStatThrown = 2;
constexpr int kShotStatOther = 4;
// A weapon's mesh fades out between these distances from the view.
constexpr float kFadeNear = 25.0f;
constexpr float kFadeFar = 30.0f;
// The flash object fades out between 10 and 15.
constexpr float kFlashFadeNear = 10.0f;
constexpr float kFlashFadeFar = 15.0f;
constexpr float kFlashMaxOffset = 20.0f;
constexpr float kFlashAlphaMin = 0.1f;
constexpr float kFlashAlphaMax = 0.5f;
constexpr int kFlashPurpose = 6;
// The muzzle light of a mounted machine gun and of every other weapon.
constexpr uint32_t kMountedGunMuzzleLight = 0xDE467EB0u;
constexpr uint32_t kMuzzleLight = 0x15486397u;
// The spent shell of a computer-controlled shooter's shot, made only this close to the
// first player.
constexpr uint32_t kEjectedShellType = 0x1F3EA5CDu;
constexpr float kShellDistance = 100.0f;
constexpr float kHalfPi = 1.5707963705062866f;

// The bullet collision id from the owner's collision id and the projectile kind.
uint32_t BulletCollisionIdFor(uint32_t ownerId, bool projectile) {
  switch (ownerId) {
    case 3:
    case 12:
    case 15: return projectile ? 5u : 10u;
    case 2: return projectile ? 4u : 9u;
    case 6: return projectile ? 7u : 11u;
    default: return 255u;
  }
}

int16_t Clamp16(int32_t value) {
  if (value > 32767) return 32767;
  if (value < -32768) return -32768;
  return static_cast<int16_t>(value);
}

}  // namespace

ResourceManager::EnemyWeaponHandler* CWeapon::sEnemyWeaponHandler = nullptr;
ResourceManager::WeaponModifierHandler* CWeapon::sWeaponModifierHandler = nullptr;

void CWeapon::InitClass() {
  ObjectClassRegistrations::StartUp();
  if (sEnemyWeaponHandler == nullptr) sEnemyWeaponHandler = new ResourceManager::EnemyWeaponHandler;
  if (sWeaponModifierHandler == nullptr) sWeaponModifierHandler = new ResourceManager::WeaponModifierHandler;
  if (sEnemyWeaponHandler != nullptr) RM::Register(sEnemyWeaponHandler, RM::CreateID("EnemyWeaponType"));
  if (sWeaponModifierHandler != nullptr) RM::Register(sWeaponModifierHandler, RM::CreateID("WeaponModifierType"));
}

void CWeapon::Shutdown() {
  if (sEnemyWeaponHandler != nullptr) sEnemyWeaponHandler->Shutdown();
  if (sWeaponModifierHandler != nullptr) sWeaponModifierHandler->Shutdown();
}

WeaponModifier* CWeapon::FindModifier(unsigned int id) {
  return sWeaponModifierHandler != nullptr ? sWeaponModifierHandler->FindModifier(id) : nullptr;
}

CWeapon* CWeapon::Create(InitStruct& init) {
  if (init.properties == nullptr) {
    SysPrintMsg("no properties for weapon with crc: 0x%x \n", init.weaponId);
    return nullptr;
  }
  CWeapon* weapon = nullptr;
  AllocGameObject(CWeaponFactory::GetPool(), weapon, init);
  return weapon;
}

CWeapon::CWeapon(InitStruct& init)
    : m_base(init.properties), m_weaponId(init.weaponId), m_owner(init.owner) {
  CStaticObject::Init();
  CStaticMesh* mesh = m_base != nullptr ? m_base->mesh : nullptr;
  SetMesh(mesh);
  m_npcSoundPitch = 0.8f + 0.1f * std::floor(MathFunRandomReal(0.0f, 4.9f));
  if (m_base != nullptr && m_base->mesh != nullptr) {
    CVector3 right;
    CVector3 front;
    CVector3 up;
    m_base->mesh->GetBasis(right, front, up);
    const float pullBack = 0.61f * front.y;
    m_pullBackDistance = pullBack < 0.299f ? 0.299f : pullBack;
  }
  RecomputeModifiedProperties();
  const int16_t initial = init.initialAmmo;
  m_reserve = initial < m_modified.ammoCapacity ? initial : m_modified.ammoCapacity;
  const int32_t maxReserve = m_modified.ammoCapacity - (m_base != nullptr ? m_base->clipSize : 0);
  m_maxReserveMP = Clamp16(maxReserve > 0 ? maxReserve : 0);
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
  offset.BuildTrans(CVector3(0.0f, 0.0f, MathFunRandomReal(0.0f, kFlashMaxOffset)));
  flash->SetTMLocalToWorld(offset);
  CScene::g_scene.Add(*flash, nullptr);
  flash->Attach(*this, InheritFromParent::All, KeepTransform::World);
  flash->StaticObjectSetDrawEnabled(true);
  if (CStaticMesh* mesh = flash->GetMesh()) mesh->EnableLighting(false);
  if (CRigidRenderNode* node = flash->GetRenderNode()) {
    node->SetDistanceFadeValues(kFlashFadeNear, kFlashFadeFar);
    // A multiplayer player's own view does not show its weapon's flash.
    if (const PlayerMP* player = m_owner != nullptr ? m_owner->AsPlayerMP() : nullptr) {
      node->m_playerFilterOn = 1;
      node->m_playerFilterMode = 0;
      node->m_playerId = static_cast<uint8_t>(player->GetPlayerIndex());
    }
  }
}

void CWeapon::ApplyViewOffsetForMuzzleFlash(CStaticObject* flash, Player* player) {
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
  if (flash == nullptr && particleCount == 0) return;
  CMatrix marker;
  if (GetMesh() == nullptr || !GetMesh()->GetAttachPointMatrix(kMuzzleMarker, marker)) return;
  CMatrix muzzle;
  muzzle.Multiply(marker, GetTMLocalToWorld());
  if (flash != nullptr) {
    muzzle.RotateAroundAxis(CVector3(0.0f, 1.0f, 0.0f), -m_flashRoll);
    flash->SetTMLocalToWorld(muzzle);
    flash->StaticObjectSetDrawEnabled(true);
    flash->SetAlphaBase(MathFunRandomReal(kFlashAlphaMin, kFlashAlphaMax));
  }
  for (int32_t i = 0; i < particleCount; ++i) {
    SceneNode* system = CPSManager::Create(m_definition->muzzleParticles[i], true);
    if (system != nullptr) system->SetTMLocalToWorld(muzzle);
  }
  // Lights and shells are for computer-controlled shooters the first player sees.
  if (m_owner != nullptr && m_owner->AsAvatarContext() != nullptr) return;
  SceneNode* avatar = CScene::g_scene.GetNumAvatars() > 0 ? CScene::g_scene.GetAvatar(0) : nullptr;
  Player* player = avatar != nullptr ? avatar->AsPlayer() : nullptr;
  if (player == nullptr) return;
  float visibility = 0.0f;
  float distance = 0.0f;
  player->SceneNodeVisibility(*this, visibility, distance);
  if (visibility <= 0.0f) return;
  if (CAnimLight* light = m_light.Get()) {
    light->GenerateFromDef();
  } else {
    const uint32_t key =
        m_modified.weaponClass == WeaponClass::kMountedMachineGun ? kMountedGunMuzzleLight : kMuzzleLight;
    m_light.Set(CAnimLightManager::GetSingleton().CreateAnimLight(key, muzzle));
  }
  const bool vehicle = m_owner != nullptr && m_owner->AsVehicle() != nullptr;
  if (!vehicle && distance <= kShellDistance && (m_flagsB & kFiresBlanks) == 0) CreateEjectedShell(kEjectedShellType);
}

void CWeapon::CreateEjectedShell(int type) {
  CThrownObject* shell = CreateSpecialThrownObject(static_cast<uint32_t>(type));
  if (shell == nullptr) return;
  CMatrix turn(true);
  turn.RotateAroundAxis(CVector3(1.0f, 0.0f, 0.0f), -MathFunRandomReal(-kHalfPi, kHalfPi));
  turn.RotateAroundAxis(CVector3(0.0f, 1.0f, 0.0f), -MathFunRandomReal(-kHalfPi, kHalfPi));
  turn.RotateAroundAxis(CVector3(0.0f, 0.0f, 1.0f), -MathFunRandomReal(-kHalfPi, kHalfPi));
  turn.SetPos(CVector3(0.0f, 0.1f, 0.1f));
  CMatrix world;
  world.Multiply(turn, GetTMLocalToWorld());
  shell->SetTMLocalToWorld(world);
  shell->SetCollisionId(255);
  const CVector3 ejection(MathFunRandomReal(1.5f, 1.8f), 0.0f, MathFunRandomReal(1.35f, 1.38f));
  CMatrix tilt(true);
  tilt.RotateAroundAxis(CVector3(1.0f, 0.0f, 0.0f), -MathFunRandomReal(-0.1f, 0.1f));
  const CVector3 local = tilt.TransformVector(ejection);
  const CMatrix& axes = GetTMLocalToWorld();
  CVector3 velocity = axes.GetRight() * local.x + axes.GetFront() * local.y + axes.GetUp() * local.z;
  if (m_owner != nullptr) {
    const CVector3 ownerVelocity = m_owner->GetWorldLinearVelocity();
    if (ownerVelocity.LengthSquared() > 0.0f) velocity += ownerVelocity;
  }
  shell->SetVelocity(velocity);
}

void CWeapon::Destroy() {
  if (m_slot != nullptr) {
    IGO_Destroy();
  } else {
    delete this;
  }
}

// ---- Ammunition -------------------------------------------------------------------------

int16_t CWeapon::GetMaxAmo() const {
  if (g_GameSettings.IsMultiplayer()) return Clamp16(m_maxReserveMP + m_modified.clipSize);
  return m_modified.ammoCapacity;
}

int16_t CWeapon::GetMaxReserveAmo() const {
  if (g_GameSettings.IsMultiplayer()) return m_maxReserveMP;
  return Clamp16(m_modified.ammoCapacity - m_modified.clipSize);
}

void CWeapon::SetMaxAmmoMP(int32_t total) { m_maxReserveMP = Clamp16(total - m_modified.clipSize); }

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

void CWeapon::SetEquipped(bool on) {
  m_flagsA = static_cast<uint8_t>(on ? (m_flagsA | kEquipped) : (m_flagsA & ~kEquipped));
}

void CWeapon::AddAmo(int16_t count, bool noAutoReload) {
  // Cartridges go to the reserve; moving them into the clip is a reload, which the
  // weapon's owner runs (StartReloading, DoneReloading): a player holding the weapon
  // empty starts one. Grenades refill at once.
  if ((m_flagsA & kEquipped) != 0 && !noAutoReload && m_clip + m_reserve == 0 && m_owner != nullptr) {
    if (Player* player = m_owner->AsPlayer()) player->ReloadWeapon();
  }
  m_reserve = Clamp16(m_reserve + count);
  if (m_modified.weaponClass == WeaponClass::kThrown) DoneReloading();
  const int16_t maximum = GetMaxReserveAmo();
  if (m_reserve > maximum) m_reserve = maximum;
}

void CWeapon::StartReloading() {
  m_flagsA = static_cast<uint8_t>((m_flagsA | kReloading) & ~kFiring);
  EndFiringLoop();
}

void CWeapon::DoneReloading() {
  m_flagsA = static_cast<uint8_t>(m_flagsA & ~kReloading);
  const int16_t clipSize = m_modified.clipSize;
  if ((m_flagsA & kInfiniteAmmo) != 0) {
    m_clip = clipSize;
    return;
  }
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
  m_heat += m_modified.heatPerShot;
  if (m_heat >= m_modified.overheatThreshold) {
    m_flagsB |= kOverheated;
    PlayOverheatSound();
  }
}

void CWeapon::CoolDown(float dt) {
  m_heat -= dt * (IsOverheated() ? 2.0f : 1.0f);
  if (m_heat <= 0.0f) {
    m_heat = 0.0f;
    m_flagsB = static_cast<uint8_t>(m_flagsB & ~kOverheated);
  }
}

void CWeapon::RestoreHeatSettings(bool overheated, float heat, float cooldown) {
  m_flagsB = static_cast<uint8_t>(overheated ? (m_flagsB | kOverheated) : (m_flagsB & ~kOverheated));
  m_heat = heat;
  if (heat > 0.0f) CoolDown(cooldown);
}

// ---- Sounds ---------------------------------------------------------------------------------

void CWeapon::PlayPCDryFireSound() {
  if (m_owner == nullptr || m_owner->AsAvatarContext() == nullptr) return;
  GunshotSoundEvent event;
  event.dryFire = true;
  event.playerFlag = true;
  event.emitter.position = m_owner->GetPosition();
  event.gunType = m_modified.soundIndex;
  event.clipSize = m_modified.clipSize;
  event.clipCount = m_clip;
  event.SendEvent();
}

void CWeapon::PlayNPCMeleeImpactSound() {
  SoundAliasEvent event(kMeleeImpactAlias, PositionSoundEmitter{m_muzzlePosition});
  event.SendEvent();
}

void CWeapon::PlayOverheatSound() {
  SoundAliasEvent event(kOverheatAlias, PositionSoundEmitter{m_muzzlePosition});
  event.SendEvent();
}

// ---- Modifiers -------------------------------------------------------------------------------

bool CWeapon::HasModifier(const WeaponModifier& modifier) const {
  for (int32_t i = 0; i < m_numModifiers; ++i) {
    if (m_modifiers[i]->m_id == modifier.m_id) return true;
  }
  return false;
}

void CWeapon::AddModifier(WeaponModifier& modifier) {
  if (HasModifier(modifier) || m_numModifiers >= kMaxModifiers) return;
  int32_t at = m_numModifiers;
  for (int32_t i = 0; i < m_numModifiers; ++i) {
    if (m_modifiers[i]->m_order >= modifier.m_order) {
      at = i;
      break;
    }
  }
  for (int32_t i = m_numModifiers; i > at; --i) m_modifiers[i] = m_modifiers[i - 1];
  m_modifiers[at] = &modifier;
  ++m_numModifiers;
  RecomputeModifiedProperties();
}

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
    if (m_modifiers[i]->m_launcher != 0) return m_modifiers[i];
  }
  return nullptr;
}

void CWeapon::RecomputeModifiedProperties() {
  m_modified = m_base != nullptr ? *m_base : WeaponProperties{};
  for (int32_t i = 0; i < m_numModifiers; ++i) m_modifiers[i]->ModifyPropertiesOf(m_modified);
  kestrel::game::CurrentLevelInfo level;
  if (kestrel::game::g_services.currentLevel != nullptr && kestrel::game::g_services.currentLevel(&level) &&
      level.numbers[0] == 1 && level.numbers[1] == 1) {
    const int32_t difficulty = g_GameSettings.GetDifficulty();
    if (difficulty == 0) m_modified.ammoCapacity = Clamp16(m_modified.ammoCapacity * 3);
    if (difficulty == 1) m_modified.ammoCapacity = Clamp16(m_modified.ammoCapacity * 2);
  }
}

// ---- Firing ----------------------------------------------------------------------------------

void CWeapon::Shoot(EWeaponShootType mode, float value, float fuse) {
  m_shootMode = mode;
  m_shootValue = value;
  if (fuse != -1.0f) m_fuseTime = fuse;
  if (m_modified.loopingFireSound) StartFiringLoop();
  m_flagsA |= kFiring;
}

void CWeapon::StartFiringLoop() {
  if (m_loopingSoundHandle == 0 && m_modified.loopingFireSound) m_flagsB |= kLoopingSoundPending;
}

void CWeapon::StopFiring() {
  m_shootMode = kIdle;
  m_flagsA = static_cast<uint8_t>(m_flagsA & ~kFiring);
  EndFiringLoop();
}

void CWeapon::BeginLoopingSound(EWeaponAimType aim) {
  GunshotSoundEvent event;
  event.gunType = m_modified.soundIndex;
  event.looping = true;
  event.clipSize = m_modified.clipSize;
  event.clipCount = m_clip;
  if (m_owner != nullptr && m_owner->AsAvatarContext() != nullptr) {
    event.playerFlag = true;
    event.ironSights = aim == kAimIronSights;
  } else {
    event.emitter.position = m_muzzlePosition;
  }
  if (m_loopingSoundHandle != 0) EndFiringLoop();
  m_loopingSoundHandle = event.SendEvent();
}

void CWeapon::EndFiringLoop() {
  if (m_loopingSoundHandle == 0) return;
  GunshotSoundEvent::EndEvent(m_loopingSoundHandle);
  m_loopingSoundHandle = 0;
  if (CScene::g_scene.GetNumAvatars() < 1) return;
  GunshotSoundEvent event;
  event.gunType = m_modified.soundIndex;
  event.clipSize = m_modified.clipSize;
  event.clipCount = m_clip;
  event.loopEnd = true;
  if (m_owner != nullptr && m_owner->AsAvatarContext() != nullptr) {
    event.playerFlag = true;
  } else {
    event.emitter.position = m_muzzlePosition;
  }
  event.SendEvent();
}

void CWeapon::PostUpdate(float dt) {
  CStaticObject::PostUpdate(dt);
  m_flagsA = static_cast<uint8_t>(m_flagsA & ~kFiredThisFrame);
  if (g_cheats.flags[SCheatFlags::kUnlimitedAmmo] != 0 && m_reserve == 0 && m_owner != nullptr &&
      m_owner->AsAvatarContext() != nullptr) {
    m_reserve = 1;
  }
  switch (m_shootMode) {
    case kAutomatic:
      if (m_fireTimer <= 0.0f) {
        if ((m_clip > 0 || (m_flagsB & kNotConsumingAmmo) != 0) && (m_flagsA & kReloading) == 0) FireBullet();
      } else {
        m_fireTimer -= dt;
      }
      if (m_fireTimer <= 0.0f && m_owner != nullptr) m_owner->TriggerScriptEvent(kScriptEventTimerRunOut, nullptr);
      m_previousMode = kAutomatic;
      break;
    case kIdle:
      if (m_fireTimer > 0.0f) {
        m_fireTimer -= dt;
        if (m_fireTimer <= 0.0f && m_owner != nullptr) m_owner->TriggerScriptEvent(kScriptEventTimerRunOut, nullptr);
      }
      if (m_owner != nullptr && m_owner->AsVehicle() != nullptr && m_previousMode == kIdle) StopFiring();
      if (m_clip <= 0 && (m_flagsA & kReloading) == 0) StopFiring();
      m_previousMode = kIdle;
      break;
    case kSingleShot:
    case kSingleShotAlt: {
      const int32_t mode = m_shootMode;
      m_shootMode = kIdle;
      FireBullet();
      m_previousMode = mode;
      break;
    }
    default:
      break;
  }
  if (m_heat > 0.0f) CoolDown(dt);
  if ((m_flagsA & kMuzzleFlashActive) != 0) {
    m_flashRoll = MathFunRandomReal(0.0f, kTwoPi);
    if ((m_flagsA & kFiredThisFrame) == 0) {
      m_flashTimer += dt;
      if (m_flashTimer > m_flashHoldTime) {
        m_flagsA = static_cast<uint8_t>(m_flagsA & ~kMuzzleFlashActive);
        m_flashTimer = 0.0f;
      }
    }
  }
  if ((m_flagsA & kMuzzleFlashActive) == 0) {
    if (CStaticObject* flash = m_muzzleFlash.Get()) flash->StaticObjectSetDrawEnabled(false);
  }
}

void CWeapon::FireBullet() {
  SceneNode* owner = m_owner;
  IAvatarContext* avatar = owner != nullptr ? owner->AsAvatarContext() : nullptr;
  Player* player = avatar != nullptr ? avatar->AsPlayer() : nullptr;
  const bool soldier = owner != nullptr && owner->AsSoldierObject() != nullptr;
  const bool unlimitedAmmo = avatar != nullptr && g_cheats.flags[SCheatFlags::kUnlimitedAmmo] != 0;
  CBullet* lastBullet = nullptr;
  for (int i = 0; i < m_modified.bulletsPerShot; ++i) {
    const CVector3 position = m_muzzlePosition;
    const CVector3 stored = m_firingDirection;
    Shot shot;
    shot.bulletType = m_modified.bulletType;
    shot.weaponClass = m_modified.weaponClass;
    shot.projectileKind = m_modified.projectileKind;
    shot.bulletSpeed = m_modified.bulletSpeed;
    shot.shootValue = m_shootValue;
    shot.collisionId = m_bulletCollisionId;

    const CVector3 axis = SpreadAxis(avatar, stored);
    if (avatar != nullptr && shot.projectileKind == 1 && player != nullptr) CountShotFired(*player, shot.weaponClass);
    WeaponModifier* launcher = LauncherModifier();
    if (launcher != nullptr && m_launcherArmed != 0) {
      shot.bulletType = launcher->m_launcherBulletType;
      shot.weaponClass = WeaponClass::kThrown;
      shot.projectileKind = 0;
      shot.collisionId = kLaunchedCollisionId;
      shot.bulletSpeed = launcher->m_launcherSpeed;
      shot.shootValue = launcher->m_launcherSecondValue;
      shot.launchPitch = launcher->m_launcherPitch;
      shot.launched = true;
    }
    const bool fireGrenade = player != nullptr && FiresCheatGrenades(shot.weaponClass);
    if (fireGrenade) {
      const kestrel::game::PlayerTuning tuning = kestrel::game::CurrentPlayerTuning();
      shot.bulletType = kFireGrenadeBulletType;
      shot.weaponClass = WeaponClass::kThrown;
      shot.projectileKind = 0;
      shot.collisionId = kLaunchedCollisionId;
      shot.bulletSpeed = tuning.fireGrenadeSpeed;
      shot.shootValue = tuning.fireGrenadeShootValue;
      shot.launchPitch = tuning.fireGrenadeLaunchPitch;
      shot.launched = true;
    }
    // An avatar spreads by its aim; a computer-controlled shooter (a soldier, the
    // owner of an AI object) by the weapon's NPC spread.
    float spread = 0.0f;
    if (avatar != nullptr) {
      spread = kPlayerSpreadFactor * avatar->GetAccuracy();
    } else if (soldier && shot.projectileKind == 1) {
      spread = m_modified.npcSpread;
    }
    CMatrix turn;
    turn.BuildRot(axis, MathFunRandomReal(-spread, spread));
    const float roll = MathFunRandomReal(0.0f, kTwoPi);
    if (m_firingDirection.LengthSquared() > 0.0f) m_firingDirection.SetLength(1.0f);
    turn.Rotate(m_firingDirection, roll);
    if (avatar != nullptr) owner->TriggerScriptEvent(kScriptEventBulletFired, nullptr);
    if (shot.projectileKind == 0 && avatar != nullptr && shot.weaponClass == WeaponClass::kThrown) {
      const CVector3 lobAxis = stored.Cross(stored.Cross(CVector3(0.0f, 0.0f, 1.0f)).Cross(stored));
      turn.BuildRot(lobAxis, shot.launched ? shot.launchPitch * kDegreesToRadians : kDefaultLobAngle);
    }
    CVector3 direction = turn.TransformVector(m_firingDirection);
    if (direction.LengthSquared() > 0.0f) direction.SetLength(1.0f);
    const float speed =
        soldier && shot.projectileKind == 0 ? m_speedMultiplier : shot.bulletSpeed * m_speedMultiplier;
    const bool blanks = (m_flagsB & kFiresBlanks) != 0;
    CBullet* bullet =
        CBulletFactory::CreateBullet(shot.bulletType, shot.weaponClass, shot.projectileKind == 1, position, direction,
                                     speed, blanks ? 255u : shot.collisionId, shot.shootValue, owner, 0xFFFFFFFFu);
    if (bullet == nullptr) {
      // A shot the factory cannot make costs only the interval.
      m_fireTimer += m_modified.fireInterval;
      return;
    }
    if (CProjectileBullet* projectile = bullet->AsProjectile()) {
      projectile->SetPlayerTracerEmitterPos(m_playerTracerEmitterPosition);
      projectile->m_pullBackDistance = m_pullBackDistance;
    }
    if (fireGrenade && g_cheats.flags[SCheatFlags::kExplodeOnImpactGrenades] != 0) {
      if (CThrownBullet* thrown = bullet->AsThrown()) thrown->SetExplodeOnImpact(true);
    }
    if (shot.launched) {
      CMatrix matrix = bullet->GetTMLocalToWorld();
      CVector3 front = GetTMLocalToWorld().GetUp();
      CVector3 right = GetTMLocalToWorld().GetRight();
      CVector3 up = GetTMLocalToWorld().GetFront();
      front.SetLength(1.0f);
      right.SetLength(1.0f);
      up.SetLength(1.0f);
      matrix.SetFront(front);
      matrix.SetRight(right);
      matrix.SetUp(up);
      bullet->SetTMLocalToWorld(matrix);
    }
    if (blanks) bullet->m_life = kBlankFireLife;
    if (shot.projectileKind == 0) {
      if (CThrownBullet* thrown = bullet->AsThrown()) {
        if (m_fuseTime >= 0.0f) thrown->SetDetonationTime(m_fuseTime);
      }
      if (launcher != nullptr && m_launcherArmed != 0) {
        launcher->AddPartToHideList(launcher->m_loadedProjectilePart);
        launcher->RemovePartFromShowList(launcher->m_loadedProjectilePart);
      }
    }
    m_flagsA |= kMuzzleFlashActive;
    if (avatar != nullptr && (shot.projectileKind == 1 || m_weaponId == kTankMainGun)) StartTracerAtMuzzle(*bullet);
    lastBullet = bullet;
  }

  const bool blanks = (m_flagsB & kFiresBlanks) != 0;
  if (!unlimitedAmmo && (m_flagsB & kNotConsumingAmmo) == 0 && !blanks && m_launcherArmed == 0) DecreaseAmmoCount();
  m_flagsA |= kFiredThisFrame;
  if (LauncherModifier() != nullptr && m_launcherArmed != 0) m_launcherArmed = 0;

  GunshotSoundEvent event;
  event.gunType = m_modified.soundIndex;
  event.clipCount = m_clip;
  event.clipSize = m_modified.clipSize;
  event.emitter.position = owner != nullptr ? owner->GetPosition() : m_muzzlePosition;
  EWeaponAimType aim = kAimNone;
  if (avatar != nullptr) {
    event.playerFlag = true;
    const CWeapon* current = player != nullptr ? avatar->GetCurrentWeapon() : nullptr;
    if (current != nullptr && current->GetProperties().weaponClass == WeaponClass::kMountedMachineGun) {
      event.ironSights = true;
      aim = kAimMountedGun;
    } else if (player != nullptr && avatar->IsEnabled(IAvatarContext::kAimingFlag)) {
      aim = kAimIronSights;
    }
  } else {
    event.pitchMultiplier = m_npcSoundPitch;
  }
  if ((m_flagsB & kLoopingSoundPending) != 0 && (m_flagsA & kFiring) != 0) {
    BeginLoopingSound(aim);
    m_flagsB = static_cast<uint8_t>(m_flagsB & ~kLoopingSoundPending);
  }
  if (avatar == nullptr && !blanks && owner != nullptr &&
      (m_modified.projectileKind == 1 || m_weaponId == kTankMainGun) && lastBullet != nullptr) {
    if (SceneNode* closest = CScene::g_scene.FindClosestAvatar(owner->GetPosition())) {
      event.azimuth = static_cast<float>(GetAzimuth(owner->GetPosition(), closest->GetTMLocalToWorld()));
      event.distance = owner->GetPosition().Distance(closest->GetPosition());
      event.bulletAzimuth = GetAzimuth(lastBullet->GetPosition(), closest->GetTMLocalToWorld());
      event.bulletDistance = static_cast<int32_t>(closest->GetPosition().Distance(lastBullet->GetPosition()));
    }
  }
  event.SendEvent();
  m_fireTimer += m_modified.fireInterval;
  if (!IsOverheated()) HeatUp();
  MakeMuzzleEffects();
}

CVector3 CWeapon::SpreadAxis(const IAvatarContext* avatar, const CVector3& direction) const {
  // An avatar's shots spread about its camera's up axis (an avatar without a camera
  // spreads like any other shooter).
  if (const CCamera* camera = avatar != nullptr ? avatar->GetCamera() : nullptr) {
    CVector3 up;
    camera->GetUpward(up);
    return up;
  }
  // Otherwise about an axis across the firing direction (not normalised).
  if (std::fabs(direction.z) < std::fabs(direction.x)) return CVector3(direction.y, -direction.x, 0.0f);
  return CVector3(0.0f, -direction.z, direction.y);
}

void CWeapon::CountShotFired(const Player& player, uint32_t weaponClass) const {
  int weapon = kShotStatOther;
  if (weaponClass == WeaponClass::kRifle) weapon = kShotStatRifle;
  if (weaponClass == WeaponClass::kMountedMachineGun) weapon = kShotStatMountedGun;
  if (weaponClass == WeaponClass::kThrown) weapon = kShotStatThrown;
  if (GameplayStatManager* stats = g_GameSettings.GetLevelStats(player.GetPlayerIndex())) {
    stats->Notify(GAMEPLAY_STAT_SHOTS_FIRED, weapon, 1);
  }
}

bool CWeapon::FiresCheatGrenades(uint32_t weaponClass) const {
  if (g_cheats.flags[SCheatFlags::kFireGrenades] == 0) return false;
  for (uint32_t gun : kFireGrenadeClasses) {
    if (weaponClass == gun) return true;
  }
  return false;
}

void CWeapon::StartTracerAtMuzzle(CBullet& bullet) {
  CMatrix marker;
  if (GetMesh() == nullptr || !GetMesh()->GetAttachPointMatrix(kMuzzleMarker, marker)) return;
  const CVector3 muzzle = GetTMLocalToWorld().TransformPoint(marker.GetPos());
  if (CProjectileBullet* projectile = bullet.AsProjectile()) {
    projectile->SetTracerStartPos(muzzle);
  } else if (CThrownBullet* thrown = bullet.AsThrown()) {
    thrown->SetBulletViewOffset(muzzle);
  }
}
