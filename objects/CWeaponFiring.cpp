// How a weapon fires: its shoot modes over the frames, and each shot as steps: the
// shooter, every bullet of the shot (its kind, aim and spread, made by the bullet
// factory), then the ammunition, the sound, the heat and the muzzle effects.

#include "objects/CWeapon.h"

#include <cmath>

#include "audio/GameSoundEvents.h"
#include "core/MathFun.h"
#include "core/MathRandom.h"
#include "game/CGameSettings.h"
#include "game/GameplayStatManager.h"
#include "game/SPlayerProfile.h"
#include "game/Services.h"
#include "objects/CBulletFactory.h"
#include "objects/CProjectileBullet.h"
#include "objects/CThrownBullet.h"
#include "objects/CWeaponFactory.h"
#include "objects/StaticObjectFactory.h"
#include "render/CCamera.h"
#include "scene/CScene.h"
#include "scene/CollisionGroups.h"
#include "scene/IAvatarContext.h"
#include "scene/WeaponClass.h"

namespace {

using kestrel::core::kDegreesToRadians;
using kestrel::core::kTwoPi;
// Radians, about 15 degrees: the pitch of a thrown shot that brings no launch pitch of its own.
constexpr float kDefaultLobAngle = 0.2617991864681244f;
constexpr float kBlankFireLife = 29.97f;
constexpr int kScriptEventBulletFired = 25;
constexpr int kScriptEventTimerRunOut = 26;
constexpr float kPlayerSpreadFactor = 0.1f;
// The fire-grenades cheat turns the hand-held guns' shots into grenades of one type.
constexpr uint32_t kFireGrenadeBulletType = 0x98156AD4u;
// Shots-fired statistics by weapon.
constexpr int kShotStatRifle = 0;
constexpr int kShotStatMountedGun = 1;
constexpr int kShotStatThrown = 2;
constexpr int kShotStatOther = 4;

}  // namespace

// Only records the request; PostUpdate makes the shots. A fuse of exactly -1 keeps the earlier
// fuse time, and any other negative value is stored but later ignored by PrepareBullet.
void CWeapon::Shoot(EWeaponShootType mode, float value, float fuse) {
  m_shootMode = mode;
  m_shootValue = value;
  if (fuse != -1.0f) m_fuseTime = fuse;
  if (m_modified.loopingFireSound) StartFiringLoop();
  m_flagsA |= kFiring;
}

// Marks the loop as pending instead of starting it, because the sound should begin with a real
// shot: SendGunshotSound picks the mark up. A loop that is already sounding is left alone.
void CWeapon::StartFiringLoop() {
  if (m_loopingSoundHandle == 0 && m_modified.loopingFireSound) m_flagsB |= kLoopingSoundPending;
}

// The fire timer is left running, so stopping and shooting again does not shorten an automatic
// weapon's interval.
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
  if (m_owner != nullptr && SceneNodeCast<IAvatarContext>(m_owner) != nullptr) {
    event.player = 1;
    event.ironSights = aim == kAimIronSights;
  } else {
    event.emitter.position = m_muzzlePosition;
  }
  // The old loop must end before its handle is overwritten, or nothing could stop it any more.
  if (m_loopingSoundHandle != 0) EndFiringLoop();
  m_loopingSoundHandle = event.SendEvent();
}

void CWeapon::EndFiringLoop() {
  // A zero handle means no loop is sounding. The idle state calls this every frame while the clip
  // is empty, so the early return also keeps the loop-end sound from being sent repeatedly.
  if (m_loopingSoundHandle == 0) return;
  GunshotSoundEvent::EndEvent(m_loopingSoundHandle);
  m_loopingSoundHandle = 0;
  if (CScene::g_scene.GetNumAvatars() < 1) return;
  GunshotSoundEvent event;
  event.gunType = m_modified.soundIndex;
  event.clipSize = m_modified.clipSize;
  event.clipCount = m_clip;
  event.loopEnd = true;
  if (m_owner != nullptr && SceneNodeCast<IAvatarContext>(m_owner) != nullptr) {
    event.player = 1;
  } else {
    event.emitter.position = m_muzzlePosition;
  }
  event.SendEvent();
}

void CWeapon::PostUpdate(float dt) {
  CStaticObject::PostUpdate(dt);
  // Cleared before the shoot modes run, so that the muzzle flash code below sees the flag only for
  // a shot made in this same update.
  m_flagsA = static_cast<uint8_t>(m_flagsA & ~kFiredThisFrame);
  if (g_cheats.flags[SCheatFlags::kUnlimitedAmmo] != 0 && m_reserve == 0 && m_owner != nullptr &&
      SceneNodeCast<IAvatarContext>(m_owner) != nullptr) {
    m_reserve = 1;
  }
  switch (m_shootMode) {
    case kAutomatic:
      // At most one shot is made per frame, and the time overshot carries over because the
      // interval is added to the timer. With an interval of 0.1 and frames of 0.03, the timer goes
      // 0.1, 0.07, 0.04, 0.01, -0.02; the next shot then sets it to 0.08.
      if (m_fireTimer <= 0.0f) {
        if ((m_clip > 0 || (m_flagsB & kNotConsumingAmmo) != 0) && (m_flagsA & kReloading) == 0) FireBullet();
      } else {
        m_fireTimer -= dt;
      }
      // Sent on each frame that ends with the timer at or below zero, for instance while the clip
      // is empty. The idle state sends it only on the frame in which the timer runs out.
      if (m_fireTimer <= 0.0f && m_owner != nullptr) m_owner->TriggerScriptEvent(kScriptEventTimerRunOut, nullptr);
      m_previousMode = kAutomatic;
      break;
    case kIdle:
      if (m_fireTimer > 0.0f) {
        m_fireTimer -= dt;
        if (m_fireTimer <= 0.0f && m_owner != nullptr) m_owner->TriggerScriptEvent(kScriptEventTimerRunOut, nullptr);
      }
      // m_previousMode still holds the last frame's mode here, so a vehicle's weapon stops only on
      // its second idle frame in a row. A loop therefore survives the single idle frame between
      // two single shots.
      if (m_owner != nullptr && m_owner->GetRole() == SceneRole::Vehicle && m_previousMode == kIdle) StopFiring();
      if (m_clip <= 0 && (m_flagsA & kReloading) == 0) StopFiring();
      m_previousMode = kIdle;
      break;
    case kSingleShot:
    case kSingleShotAlt: {
      const int32_t mode = m_shootMode;
      // Going idle before firing makes one request give one shot, and a mode set while the shot is
      // being made is not overwritten afterwards. Neither the timer nor the clip is tested in this
      // case, so both are up to whoever calls Shoot.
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
    // The hold time counts only frames without a shot, so rapid fire keeps the flash lit between
    // shots.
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

// One shot may be several bullets, but FinishShot runs once, so ammunition, sound and heat are
// charged per shot. If the fifth of eight bullets cannot be made, the first four stay in flight
// and FinishShot is skipped.
void CWeapon::FireBullet() {
  const Shooter shooter = ShooterOf(m_owner);
  CBullet* lastBullet = nullptr;
  for (int i = 0; i < m_modified.bulletsPerShot; ++i) {
    CBullet* bullet = FireOneBullet(shooter);
    // A bullet the factory cannot make costs only the interval.
    if (bullet == nullptr) return;
    lastBullet = bullet;
  }
  FinishShot(shooter, lastBullet);
}

CWeapon::Shooter CWeapon::ShooterOf(SceneNode* owner) {
  Shooter shooter;
  shooter.owner = owner;
  shooter.avatar = SceneNodeCast<IAvatarContext>(owner);
  // An avatar need not be a player: statistics, the grenade cheat and the aim marking need a
  // player, while spread and unlimited ammunition go by the avatar alone.
  shooter.player = shooter.avatar != nullptr && shooter.avatar->IsPlayer() ? shooter.avatar : nullptr;
  shooter.soldier = owner != nullptr && owner->GetRole() == SceneRole::Soldier;
  shooter.unlimitedAmmo = shooter.avatar != nullptr && g_cheats.flags[SCheatFlags::kUnlimitedAmmo] != 0;
  return shooter;
}

CBullet* CWeapon::FireOneBullet(const Shooter& shooter) {
  const CVector3 position = m_muzzlePosition;
  // Copied because AimShot normalises m_firingDirection in place; the spread axis and the lob axis
  // are worked out from the direction as it was before.
  const CVector3 stored = m_firingDirection;
  Shot shot;
  shot.bulletType = m_modified.bulletType;
  shot.weaponClass = m_modified.weaponClass;
  shot.projectileKind = m_modified.projectileKind;
  shot.bulletSpeed = m_modified.bulletSpeed;
  shot.shootValue = m_shootValue;
  shot.collisionId = m_bulletCollisionId;

  const CVector3 axis = SpreadAxis(shooter.avatar, stored);
  // Counted for each bullet, before the launcher or the cheat can replace the class, so the
  // statistic goes to the weapon's own class. A bullet that then cannot be made is counted too.
  if (shooter.avatar != nullptr && shot.projectileKind == 1 && shooter.player != nullptr) {
    CountShotFired(*shooter.player, shot.weaponClass);
  }
  WeaponModifier* launcher = LauncherModifier();
  const bool launching = launcher != nullptr && m_launcherArmed != 0;
  if (launching) LoadLauncherShot(*launcher, shot);
  // Tested after the launcher step, so an armed launcher's shot is judged by the thrown class it
  // has just been given, not by the gun's class.
  const bool fireGrenade = shooter.player != nullptr && FiresCheatGrenades(shot.weaponClass);
  if (fireGrenade) LoadCheatGrenadeShot(shot);
  const CVector3 direction = AimShot(shooter, shot, axis, stored);
  // For a soldier's shot of kind 0 the multiplier is the speed itself. With a bullet speed of 20
  // and a multiplier of 1.5 other shots leave at 30, while a soldier's with 12 stored leaves at
  // 12.
  const float speed =
      shooter.soldier && shot.projectileKind == 0 ? m_speedMultiplier : shot.bulletSpeed * m_speedMultiplier;
  const bool blanks = (m_flagsB & kFiresBlanks) != 0;
  CBullet* bullet =
      CBulletFactory::CreateBullet(shot.bulletType, shot.weaponClass, shot.projectileKind == 1, position, direction,
                                   speed, blanks ? CLSN_ID_NONE : shot.collisionId, shot.shootValue, shooter.owner, 0xFFFFFFFFu);
  if (bullet == nullptr) {
    // FinishShot will not run for this shot, so the interval is added here; otherwise an automatic
    // weapon would try again on the very next frame.
    m_fireTimer += m_modified.fireInterval;
    return nullptr;
  }
  PrepareBullet(*bullet, shot, fireGrenade, blanks, launching ? launcher : nullptr);
  m_flagsA |= kMuzzleFlashActive;
  if (shooter.avatar != nullptr && (shot.projectileKind == 1 || m_weaponId == WeaponClass::kTankMainGun)) {
    StartTracerAtMuzzle(*bullet);
  }
  return bullet;
}

// Replaces the gun's values for this one bullet only; m_modified is untouched. The launched mark
// makes AimShot use the launch pitch and PrepareBullet turn the bullet to the weapon's axes.
void CWeapon::LoadLauncherShot(const WeaponModifier& launcher, Shot& shot) {
  shot.bulletType = launcher.m_launcherBulletType;
  shot.weaponClass = WeaponClass::kThrown;
  shot.projectileKind = 0;
  shot.collisionId = CLSN_ID_PLAYER_THROWN;
  shot.bulletSpeed = launcher.m_launcherSpeed;
  shot.shootValue = launcher.m_launcherSecondValue;
  shot.launchPitch = launcher.m_launcherPitch;
  shot.launched = true;
}

void CWeapon::LoadCheatGrenadeShot(Shot& shot) {
  const kestrel::game::PlayerTuning tuning = kestrel::game::CurrentPlayerTuning();
  shot.bulletType = kFireGrenadeBulletType;
  shot.weaponClass = WeaponClass::kThrown;
  shot.projectileKind = 0;
  shot.collisionId = CLSN_ID_PLAYER_THROWN;
  shot.bulletSpeed = tuning.fireGrenadeSpeed;
  shot.shootValue = tuning.fireGrenadeShootValue;
  shot.launchPitch = tuning.fireGrenadeLaunchPitch;
  shot.launched = true;
}

CVector3 CWeapon::AimShot(const Shooter& shooter, const Shot& shot, const CVector3& axis, const CVector3& stored) {
  // An avatar spreads by its aim; a computer-controlled shooter (a soldier, the
  // owner of an AI object) by the weapon's NPC spread.
  float spread = 0.0f;
  if (shooter.avatar != nullptr) {
    spread = kPlayerSpreadFactor * shooter.avatar->GetAccuracy();
  } else if (shooter.soldier && shot.projectileKind == 1) {
    spread = m_modified.npcSpread;
  }
  CMatrix turn;
  // The tilt is in radians: an avatar accuracy of 0.2 gives a spread of 0.02, so a tilt between
  // -0.02 and 0.02. The roll about the firing direction then scatters the shots around it instead
  // of along one line.
  turn.BuildRot(axis, MathFunRandomReal(-spread, spread));
  const float roll = MathFunRandomReal(0.0f, kTwoPi);
  if (m_firingDirection.LengthSquared() > 0.0f) m_firingDirection.SetLength(1.0f);
  turn.Rotate(m_firingDirection, roll);
  if (shooter.avatar != nullptr) shooter.owner->TriggerScriptEvent(kScriptEventBulletFired, nullptr);
  if (shot.projectileKind == 0 && shooter.avatar != nullptr && shot.weaponClass == WeaponClass::kThrown) {
    // The nested products give the axis across the direction and perpendicular to z: a direction
    // of (0, 1, 0) gives (1, 0, 0). The matrix is built anew, so a lob replaces the random spread.
    const CVector3 lobAxis = stored.Cross(stored.Cross(CVector3(0.0f, 0.0f, 1.0f)).Cross(stored));
    turn.BuildRot(lobAxis, shot.launched ? shot.launchPitch * kDegreesToRadians : kDefaultLobAngle);
  }
  CVector3 direction = turn.TransformVector(m_firingDirection);
  if (direction.LengthSquared() > 0.0f) direction.SetLength(1.0f);
  return direction;
}

void CWeapon::PrepareBullet(CBullet& bullet, const Shot& shot, bool fireGrenade, bool blanks,
                            WeaponModifier* launcher) {
  if (CProjectileBullet* projectile = bullet.AsProjectile()) {
    projectile->SetPlayerTracerEmitterPos(m_playerTracerEmitterPosition);
    projectile->m_pullBackDistance = m_pullBackDistance;
  }
  if (fireGrenade && g_cheats.flags[SCheatFlags::kExplodeOnImpactGrenades] != 0) {
    if (CThrownBullet* thrown = bullet.AsThrown()) thrown->SetExplodeOnImpact(true);
  }
  if (shot.launched) AlignLaunchedBullet(bullet);
  if (blanks) bullet.m_life = kBlankFireLife;
  if (shot.projectileKind != 0) return;
  if (CThrownBullet* thrown = bullet.AsThrown()) {
    // A negative fuse time leaves the bullet's own detonation time in place.
    if (m_fuseTime >= 0.0f) thrown->SetDetonationTime(m_fuseTime);
  }
  if (launcher != nullptr) {
    // The projectile has left the launcher, so its loaded part must be hidden and must no longer
    // be on the show list.
    launcher->AddPartToHideList(launcher->m_loadedProjectilePart);
    launcher->RemovePartFromShowList(launcher->m_loadedProjectilePart);
  }
}

// A launched bullet leaves along the weapon's axes: its front is the weapon's up,
// its up the weapon's front.
void CWeapon::AlignLaunchedBullet(CBullet& bullet) const {
  // Starting from the bullet's own matrix keeps its position; only the three axes are replaced.
  CMatrix matrix = bullet.GetTMLocalToWorld();
  CVector3 front = GetTMLocalToWorld().GetUp();
  CVector3 right = GetTMLocalToWorld().GetRight();
  CVector3 up = GetTMLocalToWorld().GetFront();
  front.SetLength(1.0f);
  right.SetLength(1.0f);
  up.SetLength(1.0f);
  matrix.SetFront(front);
  matrix.SetRight(right);
  matrix.SetUp(up);
  bullet.SetTMLocalToWorld(matrix);
}

void CWeapon::FinishShot(const Shooter& shooter, const CBullet* lastBullet) {
  const bool blanks = (m_flagsB & kFiresBlanks) != 0;
  // Must come before the launcher is disarmed below, since the armed state is what tells that this
  // shot did not come from the clip. The sound follows later and so reports the clip count after
  // the shot.
  if (!shooter.unlimitedAmmo && (m_flagsB & kNotConsumingAmmo) == 0 && !blanks && m_launcherArmed == 0) {
    DecreaseAmmoCount();
  }
  m_flagsA |= kFiredThisFrame;
  if (LauncherModifier() != nullptr && m_launcherArmed != 0) m_launcherArmed = 0;
  SendGunshotSound(shooter, lastBullet, blanks);
  m_fireTimer += m_modified.fireInterval;
  if (!IsOverheated()) HeatUp();
  MakeMuzzleEffects();
}

// The shot's sound: a player's marks its aim (and starts a pending loop), a
// computer-controlled shooter's carries where it and its last bullet are from the
// nearest avatar.
void CWeapon::SendGunshotSound(const Shooter& shooter, const CBullet* lastBullet, bool blanks) {
  GunshotSoundEvent event;
  event.gunType = m_modified.soundIndex;
  event.clipCount = m_clip;
  event.clipSize = m_modified.clipSize;
  event.emitter.position = shooter.owner != nullptr ? shooter.owner->GetPosition() : m_muzzlePosition;
  EWeaponAimType aim = kAimNone;
  if (shooter.avatar != nullptr) {
    event.player = 1;
    const CWeapon* current = shooter.player != nullptr ? shooter.avatar->GetCurrentWeapon() : nullptr;
    // Tested before the aiming flag, so a player on a mounted gun gets the mounted aim even while
    // aiming. BeginLoopingSound sets iron sights only for the other aim.
    if (current != nullptr && current->GetProperties().weaponClass == WeaponClass::kMountedMachineGun) {
      event.ironSights = true;
      aim = kAimMountedGun;
    } else if (shooter.player != nullptr && shooter.avatar->IsEnabled(IAvatarContext::kAimingFlag)) {
      aim = kAimIronSights;
    }
  } else {
    event.pitchScale = m_npcSoundPitch;
  }
  if ((m_flagsB & kLoopingSoundPending) != 0 && (m_flagsA & kFiring) != 0) {
    BeginLoopingSound(aim);
    m_flagsB = static_cast<uint8_t>(m_flagsB & ~kLoopingSoundPending);
  }
  SceneNode* owner = shooter.owner;
  // Only a live shot that made a bullet has a path to describe. Without an avatar in the scene the
  // event keeps its default bearings and distances.
  if (shooter.avatar == nullptr && !blanks && owner != nullptr &&
      (m_modified.projectileKind == 1 || m_weaponId == WeaponClass::kTankMainGun) && lastBullet != nullptr) {
    if (SceneNode* closest = CScene::g_scene.FindClosestAvatar(owner->GetPosition())) {
      event.azimuth = GetAzimuth(owner->GetPosition(), closest->GetTMLocalToWorld());
      event.distance = owner->GetPosition().Distance(closest->GetPosition());
      event.bulletAzimuth = GetAzimuth(lastBullet->GetPosition(), closest->GetTMLocalToWorld());
      // The cast drops the fraction: 12.9 becomes 12.
      event.bulletDistance = static_cast<int32_t>(closest->GetPosition().Distance(lastBullet->GetPosition()));
    }
  }
  event.SendEvent();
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

void CWeapon::CountShotFired(const IAvatarContext& player, uint32_t weaponClass) const {
  int weapon = kShotStatOther;
  if (weaponClass == WeaponClass::kRifle) weapon = kShotStatRifle;
  if (weaponClass == WeaponClass::kMountedMachineGun) weapon = kShotStatMountedGun;
  if (weaponClass == WeaponClass::kThrown) weapon = kShotStatThrown;
  // Without statistics for this player's level the shot simply goes uncounted.
  if (GameplayStatManager* stats = g_GameSettings.GetLevelStats(player.GetPlayerIndex())) {
    stats->Notify(GAMEPLAY_STAT_SHOTS_FIRED, weapon, 1);
  }
}

bool CWeapon::FiresCheatGrenades(uint32_t weaponClass) const {
  if (g_cheats.flags[SCheatFlags::kFireGrenades] == 0) return false;
  for (uint32_t gun : WeaponClass::kHandGuns) {
    if (weaponClass == gun) return true;
  }
  return false;
}

void CWeapon::StartTracerAtMuzzle(CBullet& bullet) {
  CMatrix marker;
  // Without a mesh or a muzzle marker the bullet keeps the start it was created with. The marker
  // is relative to the weapon, hence the transform to world space below.
  if (GetMesh() == nullptr || !GetMesh()->GetAttachPointMatrix(kMuzzleMarker, marker)) return;
  const CVector3 muzzle = GetTMLocalToWorld().TransformPoint(marker.GetPos());
  if (CProjectileBullet* projectile = bullet.AsProjectile()) {
    projectile->SetTracerStartPos(muzzle);
  } else if (CThrownBullet* thrown = bullet.AsThrown()) {
    thrown->SetBulletViewOffset(muzzle);
  }
}
