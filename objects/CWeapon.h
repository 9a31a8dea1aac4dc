#pragma once
// The in-world weapon: the gun in a soldier's hand, a vehicle's gun, the weapon
// behind each of the player's first-person weapon models. It lives in the "Weapons"
// pool, attached under its owner, and holds everything about firing that is not
// animation: the working copy of its properties with the attached modifiers, the
// clip and reserve, reloading, the fire timer, heat and overheating. The owner sets
// the firing direction and muzzle position and calls Shoot; PostUpdate fires at the
// fire interval. It is a static object: its definition's mesh drawn through the
// static object's render node, faded out between 25 and 30 units. Times are in
// frames. Main thread only.

#include <cstdint>

#include "core/ClassAllocation.h"
#include "core/CVector3.h"
#include "objects/CStaticObject.h"
#include "objects/WeaponProperties.h"
#include "scene/ISubject.h"

class CAnimLight;
class CBullet;
class IAvatarContext;
class CStaticMesh;

class CWeapon : public CStaticObject {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  static constexpr int kMaxModifiers = 8;
  // The attach point of a weapon mesh's muzzle.
  static constexpr uint32_t kMuzzleMarker = 0xE6E804D5u;
  // The attach point of a weapon mesh that a carrier's hand holds.
  static constexpr uint32_t kHandGrip = 0x4C83C769u;

  enum EWeaponShootType : int32_t { kAutomatic = 0, kIdle = 1, kSingleShot = 2, kSingleShotAlt = 3 };
  enum EWeaponAimType : int32_t { kAimNone = 0, kAimIronSights = 1, kAimMountedGun = 2 };

  // Flags A.
  enum : uint8_t {
    kMuzzleFlashActive = 0x02,
    kInfiniteAmmo = 0x08,
    kFiredThisFrame = 0x10,
    kEquipped = 0x20,
    kFiring = 0x40,
    kReloading = 0x80,
  };
  // Flags B.
  enum : uint8_t {
    kFireDisabled = 0x01,
    kOverheated = 0x04,
    kLoopingSoundPending = 0x20,
    kNotConsumingAmmo = 0x40,
    kFiresBlanks = 0x80,
  };

  struct InitStruct {
    uint32_t weaponId = 0;
    const WeaponProperties* properties = nullptr;
    SceneNode* owner = nullptr;
    int16_t initialAmmo = 0;
  };

  // Start-up: makes and registers the two record handlers.
  static void InitClass();
  // Game shutdown: frees the records.
  static void Shutdown();
  static ResourceManager::EnemyWeaponHandler* GetEnemyWeaponHandler() { return sEnemyWeaponHandler; }
  static ResourceManager::WeaponModifierHandler* GetWeaponModifierHandler() { return sWeaponModifierHandler; }
  // The first "WeaponModifierType" record with the id, or null.
  static WeaponModifier* FindModifier(unsigned int id);
  // A weapon in the "Weapons" pool; null when the pool is full or the weapon id has
  // no properties (such a weapon is refused).
  static CWeapon* Create(InitStruct& init);

  explicit CWeapon(InitStruct& init);
  ~CWeapon() override;

  void MarkForDestruction(int frameDelay) override;
  // Returns the weapon to its pool.
  void Destroy() override;
  void PostUpdate(float dt) override;
  bool IsMoving() const override { return true; }

  // ---- Ammunition ----
  int16_t GetMaxAmo() const;
  int16_t GetMaxReserveAmo() const;
  void SetMaxAmmoMP(int32_t total);
  void SetAmmo(unsigned int clip, unsigned int reserve);
  void Empty();
  // One cartridge from the clip (the reserve when the clip size is 0); never below 0.
  void DecreaseAmmoCount();
  void SetInfiniteAmo(bool on);
  void SetNotConsumingAmmo(bool on);
  void AddAmo(int16_t count, bool noAutoReload);
  void StartReloading();
  void DoneReloading();
  // A reload given up without refilling the clip (a holder that fires on).
  void CancelReloading() { m_flagsA = static_cast<uint8_t>(m_flagsA & ~kReloading); }
  bool IsReloading() const { return (m_flagsA & kReloading) != 0; }
  int16_t GetClip() const { return m_clip; }
  int16_t GetReserve() const { return m_reserve; }
  // The cartridges one clip holds (modifiers included).
  int16_t GetClipSize() const { return m_modified.clipSize; }

  // ---- Heat ----
  void HeatUp();
  void CoolDown(float dt);
  void RestoreHeatSettings(bool overheated, float heat, float cooldown);
  float GetHeat() const { return m_heat; }
  bool IsOverheated() const { return (m_flagsB & kOverheated) != 0; }

  // ---- Firing ----
  void Shoot(EWeaponShootType mode, float value, float fuse);
  void StopFiring();
  bool IsFiring() const { return (m_flagsA & kFiring) != 0; }
  void StartFiringLoop();
  void EndFiringLoop();
  void BeginLoopingSound(EWeaponAimType aim);
  void PlayPCDryFireSound();
  void PlayNPCMeleeImpactSound();
  void PlayOverheatSound();
  // The holder's trigger let go since the last shot, and a fire cycle reported
  // complete: a heavy gun held down refires at once when both are set. Its script
  // clears both on each shot.
  void SetTriggerReleased(bool on) { m_triggerReleased = on; }
  bool IsTriggerReleased() const { return m_triggerReleased; }
  void SetCycled(bool on) { m_cycled = on; }
  bool HasCycled() const { return m_cycled; }
  void SetFiringDirection(const CVector3& direction) { m_firingDirection = direction; }
  // Where the weapon aims: its shots' direction (unit, or zero until first aimed).
  const CVector3& GetFiringDirection() const { return m_firingDirection; }
  void SetMuzzlePosition(const CVector3& position) { m_muzzlePosition = position; }
  // The muzzle position of the shot before, kept by a holder that moves the muzzle
  // shot by shot.
  void SetPreviousMuzzlePosition(const CVector3& position) { m_previousMuzzlePosition = position; }
  void GetPreviousPosition(CVector3& out) const { out = m_previousMuzzlePosition; }
  void SetPlayerTracerEmitterPos(const CVector3& position) { m_playerTracerEmitterPosition = position; }
  // The collision id the weapon's bullets fly with: the side's, for a carrier whose own
  // collision id does not tell its side (a vehicle).
  void SetBulletCollisionId(uint32_t collisionId) { m_bulletCollisionId = collisionId; }
  float GetFireTimer() const { return m_fireTimer; }
  void SetFireTimer(float frames) { m_fireTimer = frames; }
  int32_t GetShootMode() const { return m_shootMode; }
  // The muzzle position.
  void GetPosition(CVector3& out) const { out = m_muzzlePosition; }
  void SetSpeedMultiplier(float multiplier) { m_speedMultiplier = multiplier; }
  // A soldier's thrown weapon launches at this speed (m/s); other shots scale their
  // speed by it.
  float GetSpeedMultiplier() const { return m_speedMultiplier; }
  void SetLauncherArmed(bool armed) { m_launcherArmed = armed ? 1 : 0; }
  bool IsLauncherArmed() const { return m_launcherArmed != 0; }
  void SetFiresBlanks(bool on);
  // A weapon whose firing is switched off (a scripted scene, a weapon being put right)
  // refuses the holder's shots until it is switched on again.
  void SetFireDisabled(bool on);
  bool IsFireDisabled() const { return (m_flagsB & kFireDisabled) != 0; }

  // ---- Muzzle effects ----
  // Makes the flash object of the static-object type, attached to the weapon and
  // hidden until the first shot; nothing for thrown weapons or an unknown type.
  void SetupMuzzleFlash(unsigned int type);
  CStaticObject* GetMuzzleFlash() const { return m_muzzleFlash.Get(); }
  CAnimLight* GetMuzzleLight() const { return m_light.Get(); }
  float GetFlashRoll() const { return m_flashRoll; }
  // Other players' views see the flash (placed by a first-person weapon for the
  // player's own view) at this weapon's muzzle marker.
  void ApplyViewOffsetForMuzzleFlash(CStaticObject* flash, const IAvatarContext* player);
  // A spent shell of the thrown-object type leaving the weapon's side.
  void CreateEjectedShell(int type);

  // ---- Modifiers ----
  void AddModifier(WeaponModifier& modifier);
  void RemoveModifier(WeaponModifier& modifier);
  bool HasModifier(const WeaponModifier& modifier) const { return HasModifierId(modifier.m_id); }
  bool HasModifierId(uint32_t id) const;
  // The entry at the index; null outside 0 .. count - 1.
  WeaponModifier* GetModifier(int index) const;
  int GetNumModifiers() const { return m_numModifiers; }
  void RecomputeModifiedProperties();
  const WeaponProperties& GetProperties() const { return m_modified; }
  const WeaponProperties* GetBaseProperties() const { return m_base; }

  uint32_t GetWeaponId() const { return m_weaponId; }
  uint32_t GetBulletCollisionId() const { return m_bulletCollisionId; }
  uint8_t GetFlagsA() const { return m_flagsA; }
  uint8_t GetFlagsB() const { return m_flagsB; }
  void SetEquipped(bool on);
  SceneNode* GetOwner() const { return m_owner; }
  float GetNpcSoundPitch() const { return m_npcSoundPitch; }

  static ResourceManager::EnemyWeaponHandler* sEnemyWeaponHandler;
  static ResourceManager::WeaponModifierHandler* sWeaponModifierHandler;

 private:
  void FireBullet();
  // The flash, particles, light and shell of a shot, placed at the mesh's muzzle marker.
  void MakeMuzzleEffects();
  // The first listed modifier with a launcher, or null.
  WeaponModifier* LauncherModifier() const;
  // What one bullet of a shot is made as: the modified properties', changed by a
  // launcher or the fire-grenades cheat (a launched shot).
  struct Shot {
    uint32_t bulletType = 0;
    uint32_t weaponClass = 0;
    uint8_t projectileKind = 0;
    float bulletSpeed = 0.0f;
    float shootValue = 0.0f;
    uint32_t collisionId = 0;
    float launchPitch = 0.0f;  // degrees
    bool launched = false;
  };
  // Who fires: the owner, as an avatar and a player when he is one; whether he is a
  // computer-controlled soldier; whether the unlimited-ammunition cheat spares him.
  struct Shooter {
    SceneNode* owner = nullptr;
    IAvatarContext* avatar = nullptr;
    IAvatarContext* player = nullptr;
    bool soldier = false;
    bool unlimitedAmmo = false;
  };
  static Shooter ShooterOf(SceneNode* owner);
  // The steps of a shot (FireBullet): each bullet, made as its shot says and aimed with
  // its spread, then what the whole shot costs and sounds like.
  CBullet* FireOneBullet(const Shooter& shooter);
  static void LoadLauncherShot(const WeaponModifier& launcher, Shot& shot);
  static void LoadCheatGrenadeShot(Shot& shot);
  CVector3 AimShot(const Shooter& shooter, const Shot& shot, const CVector3& axis, const CVector3& stored);
  // The launcher that fired the bullet (null: none) shows its loaded projectile no
  // more.
  void PrepareBullet(CBullet& bullet, const Shot& shot, bool fireGrenade, bool blanks, WeaponModifier* launcher);
  void AlignLaunchedBullet(CBullet& bullet) const;
  void FinishShot(const Shooter& shooter, const CBullet* lastBullet);
  void SendGunshotSound(const Shooter& shooter, const CBullet* lastBullet, bool blanks);
  // The axis a shot's spread turns it about.
  CVector3 SpreadAxis(const IAvatarContext* avatar, const CVector3& direction) const;
  // A player's shot in its level statistics, by weapon class.
  void CountShotFired(const IAvatarContext& player, uint32_t weaponClass) const;
  // Whether the fire-grenades cheat turns a player's shot of the class into a grenade.
  bool FiresCheatGrenades(uint32_t weaponClass) const;
  // An avatar's bullet: its tracer (a grenade: its body in other views) starts at the
  // mesh's muzzle marker.
  void StartTracerAtMuzzle(CBullet& bullet);

  const WeaponProperties* m_base = nullptr;
  // The weapon's record: muzzle flash type and particle ids.
  const ResourceManager::EnemyWeaponDefStruct* m_definition = nullptr;
  WeaponProperties m_modified;
  WeaponModifier* m_modifiers[kMaxModifiers] = {};
  int32_t m_numModifiers = 0;
  uint32_t m_weaponId = 0;
  int16_t m_reserve = 0;
  int16_t m_clip = 0;
  int16_t m_maxReserveMP = 0;
  float m_heat = 0.0f;
  float m_fireTimer = 0.0f;
  int32_t m_shootMode = kIdle;
  int32_t m_previousMode = kIdle;
  float m_shootValue = 0.0f;
  float m_fuseTime = -1.0f;
  CVector3 m_firingDirection{0.0f, 0.0f, 0.0f};
  CVector3 m_muzzlePosition{0.0f, 0.0f, 0.0f};
  CVector3 m_previousMuzzlePosition{0.0f, 0.0f, 0.0f};
  CVector3 m_playerTracerEmitterPosition{0.0f, 0.0f, 0.0f};
  uint8_t m_flagsA = 0;
  uint8_t m_flagsB = 0;
  bool m_triggerReleased = false;
  bool m_cycled = false;
  float m_flashTimer = 0.0f;
  float m_flashHoldTime = 1.0f;
  float m_flashRoll = 0.0f;
  float m_speedMultiplier = 1.0f;
  SceneNode* m_owner = nullptr;
  uint32_t m_bulletCollisionId = 0;
  uint32_t m_loopingSoundHandle = 0;
  float m_npcSoundPitch = 0.8f;
  float m_pullBackDistance = 0.299f;
  uint8_t m_launcherArmed = 0;
  WeakPtr<CStaticObject, 12> m_muzzleFlash;
  WeakPtr<CAnimLight, 12> m_light;
};
