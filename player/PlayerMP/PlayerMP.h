#pragma once
// The player of a split-screen multiplayer match, one per local player. On top of the
// player it has a multiplayer class whose block of the player tuning gives its health,
// regeneration, speed and loadout (the Allied entries for team 1, the Axis ones for
// team 2), spawn invincibility, the jump cooldown, the communicate-intent menu, a pair
// of third-person avatar bodies the other players' views show, and the death camera
// that orbits the fallen body until the next respawn.
//
// One life: PreRespawn (class 0, the class's weapons, the bodies back up) ->
// PostRespawn (invincible until the player moves, shoots or strikes, or for 5
// seconds) -> play -> StartDeathSequence (the death camera starts) -> the player's
// state machine respawns him. Times are frames of 1/59.94 s unless named seconds.
// Main thread.

#include <cstdint>

#include "core/CVector3.h"
#include "core/GameTicks.h"
#include "objects/CAvatarBodyPair.h"
#include "player/interfaces/IMultiplayerPlayer.h"
#include "player/Player/Player.h"

class CSAEntry;
struct PlayerClassTuning;

class PlayerMP : public Player, public IMultiplayerPlayer {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  // The pickup kind of the elimination mode's bazooka: who takes it becomes the general.
  static constexpr int32_t kPickupGeneral = 13;
  // The class names of the string table, by class (the general has none).
  static constexpr uint32_t kClassTexts[4] = {0xE9E96DA0, 0x25E27514, 0x0EB44F05, 0xD3C56149};
  // The class-change prompt (its id is the player's console address).
  static constexpr int32_t kPromptClassChange = 17;
  static constexpr uint32_t kClassChangePriority = 7;
  // The gear-pack prompt: one id for every pack.
  static constexpr int32_t kPromptGearPack = 8;
  static constexpr int32_t kGearPackPromptId = 0x360E7561;
  static constexpr uint32_t kGearPackPriority = 5;
  // The pickup kind of a gear pack; its value is the class it gives.
  static constexpr int32_t kPickupGearPack = 6;
  // The most grenades a player carries in a match (a pickup fills up to this).
  static constexpr int32_t kMaxGrenades = 2;
  // A gear pack of the player's own class refills each gun by this many cartridges,
  // and its view's HUD shows the ammunition resupply icon (kAmmoResupplyIcon) fading
  // out once.
  static constexpr int16_t kGearPackRefill = 9999;
  static constexpr float kGearPackIconFade = 150.0f;
  // The script event a taken gear pack's owner script hears (data: the player).
  static constexpr int kEventGearPackTaken = 47;
  // The flag models a carrier's body wears: the single flag and the scavenger item,
  // the Allied flag, the Axis flag.
  static constexpr uint32_t kSingleFlagModel = 0xDA9B5D5F;
  static constexpr uint32_t kAlliedFlagModel = 0x644C7E5D;
  static constexpr uint32_t kAxisFlagModel = 0x2A05B3E8;
  // The HUD sprite of a carried flag and the sound of taking one (losing one:
  // IMultiplayerPlayer::kFlagLostSound).
  static constexpr uint32_t kFlagSprite = 0x88978F1A;
  static constexpr uint32_t kFlagTakenSound = 0xEEBFE1A5;
  // The events the bazooka's trigger (or, in the elimination mode, the mode object)
  // hears when its bazooka's carrier dies.
  static constexpr int kEventBazookaCarrierDied = 2;
  // Territories (SetTerritory).
  static constexpr int32_t kTerritoryOwn = 0;
  static constexpr int32_t kTerritoryEnemy = 1;
  static constexpr int32_t kTerritoryNeutral = 2;
  // The pause after a message of the communicate-intent menu: two seconds.
  static constexpr float s_CommIntentDelayTicks = 2.0f * kTicksPerSecond;
  // Spawn invincibility: five seconds.
  static constexpr float kSpawnInvincibilityTicks = 299.7f;
  // The fade from black a respawned player's view comes back with.
  static constexpr float kRespawnFadeTicks = 300.0f;
  // The side-name buffer: room for the longest name, "Unknown team!", and its end.
  static constexpr int kSideNameSize = 16;
  // The death camera: where the orbit starts and how the probes and the orbit move.
  static constexpr float kDeathCameraPivotHeight = 1.0f;
  static constexpr float kDeathCameraStartDistance = 1.0f;
  static constexpr float kDeathCameraElevation = -0.785f;
  static constexpr float kDeathCameraHeadingStep = 0.785f;
  static constexpr int kDeathCameraHeadings = 8;
  static constexpr float kDeathCameraNearest = 0.1f;
  static constexpr float kDeathCameraGrowth = 0.02f;
  static constexpr float kDeathCameraTurn = 0.005f;
  // The filter info of the death camera's rays.
  static constexpr uint32_t kDeathCameraRay = 13;
  // The saved camera owner byte while no death camera runs, and the owner the camera
  // takes while one runs (no player: every view's nodes show, the player's own body too).
  static constexpr int32_t kNoDeathCamera = -1;
  static constexpr uint8_t kDeathCameraOwner = 255;
  // Penetration fading: within 1.25 of the viewer the body fades, down to 0.1.
  static constexpr float kFadeStartDistanceSquared = 1.5625f;
  static constexpr float kFadeRangeSquared = 0.5625f;
  static constexpr float kLeastFade = 0.1f;
  // A multiplayer player aims faster than the tuning's speeds, and slower when prone.
  static constexpr float kAimingSpeedScale = 1.3f;
  static constexpr float kProneAimingFactor = 0.3f;
  // Where the bodies aim: this far along the view.
  static constexpr float kAimTargetDistance = 10.0f;

  PlayerMP();
  ~PlayerMP() override;
  bool IsMultiplayerPlayer() const override { return true; }
  static constexpr SceneNodeKind kSceneNodeKind{"PlayerMP"};
  SceneRole GetRole() const override { return SceneRole::MultiplayerPlayer; }
  void* AsKind(const SceneNodeKind& kind) override {
    if (&kind == &IMultiplayerPlayer::kSceneNodeKind) return static_cast<IMultiplayerPlayer*>(this);
    return &kind == &kSceneNodeKind ? this : Player::AsKind(kind);
  }
  // What the player answers as a multiplayer player too.
  SceneNode* GetAvatarNode() override { return Player::GetAvatarNode(); }
  IAvatarContext& GetAvatarContext() override { return Player::GetAvatarContext(); }
  Player* AsPlayer() override { return this; }
  const Player* AsPlayer() const override { return this; }
  CSAEntry* GetCSA() override { return Player::GetCSA(); }
  bool IsProne() const override { return Player::IsProne(); }
  void SwitchBazooka(BSObject* trigger) override { Inventory().SwitchBazooka(trigger); }

  // ---- teams and names (PlayerMP.cpp) ----
  // The side byte of the player's record in the match settings: 0 Allied, 1 Axis.
  int GetTeam() const override;
  // That byte plus one: 1 Allied, 2 Axis.
  int GetTeamEnum() const override;
  // "Neutral" (team enum 0), "Allied" (1), "Axis" (2) or "Unknown team!".
  const char* GetTeamName();
  // The name of the player's record in the match settings.
  const char* GetName() const override;
  const char* GetMultiplayerName() const override { return GetName(); }
  // Side 2 is neutral; side 0 is the Allied side's own territory and side 1 theirs,
  // the other way round for every other team.
  void SetTerritory(int32_t side) override;
  int32_t GetTerritory() const override { return m_territory; }

  // ---- the class (PlayerMP.cpp) ----
  int32_t GetCurrentMPClass() const override { return m_class; }
  // A class change; with `rebuild`, the arms are made when missing and the inventory
  // is rebuilt with the class's weapons.
  void SetCurrentMPClass(int32_t mpClass, bool rebuild) override;
  // The class block's health total (0 without a class).
  float GetHealthMax() const override;
  // The class block's regenerate delay and regeneration rate.
  void ResetHealthRegenerateDelay() override;
  // The class block's move-speed factor; its carrying-flag factor while carrying a flag.
  float GetMoveSpeedFactor() const override;
  // The class block's first and second weapons, each with its start ammunition, the
  // first in hand, its grenades (at most kMaxGrenades from pickups), and the bazooka of
  // the level's bazooka trigger.
  void ResetInitialWeapons() override;
  // The bazooka slot takes the held model of the type, or a new one with one rocket,
  // put away; type 0 (no bazooka trigger) gives none.
  void SetInitialBazooka(uint32_t type);
  // The weapon in hand is the bazooka slot's.
  bool HasBazooka() const override;
  // The class a general returns to when he gives the title up.
  void SetClassBeforeGeneral(int32_t mpClass) override { m_classBeforeGeneral = mpClass; }
  int32_t GetClassBeforeGeneral() const override { return m_classBeforeGeneral; }

  // ---- class upgrades, class changes and gear packs (PlayerMPClasses.cpp) ----
  // A class power-up was taken: the class's upgrade weapons follow once the weapon in
  // hand is ready (UpdateWeapons).
  void UpgradeClass() override;
  bool IsClassUpgraded() const override { return m_classUpgraded; }
  bool IsUpgradePending() const { return m_upgradePending; }
  // Once a frame: the zoom sound's upkeep, then a pending upgrade when the weapon in
  // hand is ready.
  void UpdateWeapons() override;
  // The primary (or secondary) slot takes a weapon of the type with `ammo` cartridges
  // (-1: the old weapon's maximum). The weapon in hand is switched for it; a weapon
  // put away is replaced in place and the new one kept hidden.
  void UpgradeWeapon(uint32_t type, bool primary, int ammo);
  // The grenade slot takes grenades of the type, with the old grenades' counts.
  void UpgradeGrenade(uint32_t type);
  // The class's own weapons and grenades, each taken when the slot holds another type.
  void TakeGearPackWeapons();
  // A gear pack of the player's class refills his guns (the HUD's ammunition icon
  // shows and fades); one of another class changes his class and weapons, keeps his
  // grenade counts and never raises his health.
  void TakeGearPack(const PickupInfo& pickup);
  // The action button on the gear-pack prompt: the pack under it is taken.
  void HandleGearPackCSA(const CSAEntry* prompt);
  // The action button on the class-change prompt: the next class (Soldier, Sniper,
  // HeavyWeapon, Rifleman, round again) with its weapons, the health kept; the prompt
  // then offers the class after it.
  void HandleClassChangeCSA(const CSAEntry* prompt);
  // The class-change prompt offering the next class (none for the general).
  void AddNextClassChangeCSA();
  void RemoveNextClassChangeCSA();
  // The class after `mpClass` in the class-change cycle.
  static int32_t NextClass(int32_t mpClass);

  // ---- what the player carries for the mode objects (PlayerMPModes.cpp) ----
  bool HasBomb() const override { return m_hasBomb; }
  void SetHasBomb(bool has) override { m_hasBomb = has; }
  // The side allowed to take a bomb lying on the ground (the bombers' team enum).
  void SetBombTeam(int32_t team) override { m_bombTeam = team; }
  int32_t GetBombTeam() const { return m_bombTeam; }
  bool CTFHasFlag() const override { return m_carriesFlag; }
  // Taking a flag hangs its model on the body and, but for a scavenger item, shows the
  // flag on the HUD with a sound; losing it takes them away with the drop-zone bead.
  void SetCTFHasFlag(bool carries) override;
  int32_t GetCTFFlagType() const override { return m_flagType; }
  void SetCTFFlagType(int32_t type) override { m_flagType = type; }
  // The bead on the player's compass of where the flag is to be brought.
  void SetCTFDropZoneInfo(int32_t beadId, const CVector3& position) override;
  int32_t GetDropZoneBeadId() const { return m_compassBeadId; }
  bool ScavengerHuntHasPickup() const override { return m_scavengerPickup != -1; }
  void SetScavengerHuntPickup(int32_t pickup) override { m_scavengerPickup = pickup; }
  int32_t GetScavengerHuntPickup() const override { return m_scavengerPickup; }
  float GetHomePointTimer() const override { return m_homePointTimer; }
  void SetHomePointTimer(float time) override { m_homePointTimer = time; }
  void ResetHomePointTimer() override { m_homePointTimer = 0.0f; }
  void SetScavengerHuntInHomePoint(bool in) override { m_inHomePoint = in; }
  bool GetScavengerHuntInHomePoint() const override { return m_inHomePoint; }
  void SetKOTHOnHill(bool on) override { m_onHill = on; }
  bool KOTHOnHill() const override { return m_onHill; }
  // The pickups of a match: dropped weapons (a change of the pile's count takes it
  // away), documents and grenades as any player takes them, gear packs (a prompt),
  // flags (the flag mode decides), the bomb (the bomb-run site gives it to the
  // bombers' side) and the elimination mode's bazooka (its taker, ready and not
  // prone, becomes the general); the others stay lying.
  bool HandleHitPickup(CStaticObject* object, const PickupInfo& info, DumpObject* dump) override;
  // The action button on a flag lying at a dump object: the flag mode decides.
  void HandleObjectiveFlagCSA(const CSAEntry* prompt);
  // No respawn while the match is ending.
  bool ShouldDoRespawn() override;
  // The spawn manager recorded the death: the low-health effects end.
  void OnPlayerDied() override;

  // ---- update, movement and actions (PlayerMP.cpp) ----
  // The player's update; the jump cooldown runs down. An empty bazooka in hand (ready,
  // no rocket left) is put away for the next weapon; in the elimination mode its
  // general gives the title up first.
  void BeginUpdate(float frames) override;
  // Any forward, sideways or upward push ends spawn invincibility. A prone player
  // whose weapon fires or reloads does not move.
  void ObjectMove(float forward, float side, float up) override;
  // What the weapon scripts tell of the weapon in hand (the respawn clears both).
  void OnWeaponStartFiring() override { m_weaponFiring = true; }
  void OnWeaponStopFiring() override { m_weaponFiring = false; }
  void OnWeaponStartReloading() override { m_weaponReloading = true; }
  void OnWeaponStopReloading() override { m_weaponReloading = false; }
  bool IsWeaponFiring() const { return m_weaponFiring; }
  bool IsWeaponReloading() const { return m_weaponReloading; }
  // A shot or a strike ends spawn invincibility.
  void ShootWeapon() override;
  void MeleeAttack() override;
  // The player's physics step; the communicate-intent pause runs down.
  void HavokUpdate(float frames) override;
  // Not before the jump cooldown has run out, nor in the air.
  bool CanJump() const override;
  // The cooldown starts: the tuning's jump cooldown, in seconds.
  void HasJumped() override;
  float GetJumpCooldown() const { return m_jumpCooldown; }
  // A fall's damage taken as it is.
  void ApplyFalling(const DamageEvent& event);
  // An explosion knocks the body's helmet off, away from the blast.
  void ReactToExplosion(const CVector3& position, const CVector3& direction, float radius, float distance) override;

  // ---- the communicate-intent menu (PlayerCommIntent.cpp) ----
  // The d-pad menu of the camera's HUD opened or closed (flag 0x40000000 with it): true
  // when that changed it. It does not open while the pause after the last message
  // runs; without a camera nothing changes.
  bool SetCommunicateIntentEnableFlag(bool on) override;
  // The pause before the menu opens again, in frames: from construction and after each
  // message sent; a respawn ends it.
  float GetCommIntentTimer() const { return m_commIntentTimer; }
  // A press of one of the open menu's four directions (0 to 3): a sub-menu opens, or a
  // phrase goes out to the players, which closes the menu and starts the pause.
  void CommunicateIntent(int direction) override;
  // The player's controllers each read the communication-intent input, in list order,
  // stopping when the list changes.
  void UpdateCommIntent() override;

  // ---- death and respawn (PlayerMP.cpp) ----
  // The player's death sequence, the death sound and the death camera, his primary
  // weapon dropped; the bomb, a carried flag or item, the hill and the bazooka go back
  // to their mode objects; the body leaves the players' way (its proxy meets the world
  // only) and the class upgrade is lost.
  void StartDeathSequence() override;
  // The bodies back up, class 0 with its weapons, the death camera ended, upgrades
  // and weapon states cleared, neutral territory.
  void PreRespawn() override;
  // Five seconds of invincibility (full health kept), rally mode reset, the menu
  // closed, the view fading in from black.
  void PostRespawn() override;
  // A hit: the first fatal one of a life is counted for the killer (the player
  // himself for a fatal explosion with no attacker) and, when the killer is a player,
  // told on the views, and in the elimination mode told to the mode; a hit that leaves
  // him alive plays the hit sound.
  void HandleHitBy(const DamageEvent& event) override;

  // ---- the death camera (PlayerMPDeathCamera.cpp) ----
  // The camera leaves the player and orbits the fallen body from the longest run of
  // free headings around it, or from the farthest blocked one when none is free.
  void StartDeathCamera();
  // Each frame while dead: the orbit follows the body's chest, keeps clear of the
  // world and turns slowly.
  void UpdateDeathCamera(float frames);
  // The camera back under the player, first person.
  void EndDeathCamera();
  bool IsDeathCameraRunning() const { return m_savedCameraOwner != kNoDeathCamera; }
  float GetDeathCameraDistance() const { return m_deathCameraDistance; }
  float GetDeathCameraHeading() const { return m_deathCameraHeading; }
  const CVector3& GetDeathCameraPivot() const { return m_deathCameraPivot; }
  // The position an orbit of that distance and heading puts the camera at.
  static CVector3 DeathCameraOffset(float distance, float elevation, float heading);
  // A static camera switched on takes over from a running death camera; the bodies
  // are told.
  void SetStaticCameraInUse(bool inUse, int index) override;

  // ---- the avatar bodies (PlayerMPAvatar.cpp) ----
  // The player's reset, then the avatar bodies made again.
  void Reset(int mode, uint32_t spawnIndex) override;
  // The pair made again from the player's record (class, side, skin), put in the
  // scene for the other views and stood up; nothing is loaded when the disc has no
  // body of that skin.
  void LoadAvatarModel();
  void ReleaseAvatarModel();
  // A restart or the level's end, before the factories go: every multiplayer
  // player's bodies are given back.
  static void ReleaseEveryAvatarModel();
  bool AreAvatarBodiesLoaded() const { return m_avatarBodiesLoaded; }
  CAvatarBodyPair& GetAvatarBodies() { return m_avatarBodies; }
  // The player's post-update; the bodies take the player's matrix and aim along the
  // view; while dead, the death camera.
  void PostUpdate(float frames) override;
  // The fade of this player's body in the view of `viewer` (the body's opacity
  // falls as the viewer's eye comes within 1.25 of it).
  void ComputePenetrationFading(const SceneNode* viewer) override;
  static float PenetrationFade(float distanceSquared);
  void SendAvatarEvent(int event) override;
  void SetAvatarWeapon(CWeapon* weapon) override;
  void SetAvatarStance(int stance) override;
  void SetAvatarJumping(bool jumping) override;
  void SetAvatarIronSights(bool on) override;
  void SetAvatarPeekLean(float peek, float lean) override;
  void SetAvatarDamageEvent(const DamageEvent& event) override;
  // A flag of the model type on the body's back, and off again.
  void AttachFlag(uint32_t flagModel);
  void DetachFlag();
  // The anchor orders reach the bodies whether or not they are loaded (a pair without
  // bodies takes none).
  void RequestAnchor(const CVector3& position, float heading, int policy, bool force) override;
  void ResetRigIsRequested() override;
  void ActivateAnchor();
  // The player mans the gun as any player does; his bodies stand at the gun's matrix.
  void AttachToMMG(uint32_t weaponDefinition, const CMatrix& gunMatrix, float upperOffset,
                   float lowerOffset) override;
  // The context sounds of the body's skin: one set for the listed skins, another for
  // the rest.
  void PlayDeathSound();
  void PlayHitSound();
  static int DeathSoundOfSkin(uint32_t skin);
  static int HitSoundOfSkin(uint32_t skin);

 private:
  // The class change every path shares: the message, the class, the bodies' class,
  // full health for it, its regeneration, the low-health effects ended, the sprint
  // refill rate.
  void ChangeClass(int32_t mpClass);
  // The mode objects of a death (StartDeathSequence).
  void TellModesOfDeath();
  // The class block, or null without a class.
  const PlayerClassTuning* ClassBlock() const;
  // The tuning's side of the class block: 0 Allied, 1 Axis.
  int LoadoutSide() const;
  void EndSpawnInvincibility();
  // The fraction of a death-camera ray from the pivot at the distance, elevation and
  // heading that hits the world; 1.0 when nothing is hit.
  float DeathCameraRayFraction(float distance, float heading) const;

  int32_t m_class = kNoClass;
  int32_t m_classBeforeGeneral = kClassSoldier;
  char m_sideName[kSideNameSize] = {};
  CAvatarBodyPair m_avatarBodies;
  bool m_avatarBodiesLoaded = false;
  float m_jumpCooldown = 0.0f;  // seconds
  float m_commIntentTimer = s_CommIntentDelayTicks;  // frames
  int32_t m_territory = kTerritoryOwn;
  bool m_carriesFlag = false;
  int32_t m_flagType = kPowerupSingleFlag;
  int32_t m_compassBeadId = 0;
  bool m_hasBomb = false;
  int32_t m_bombTeam = 0;
  float m_homePointTimer = 0.0f;
  bool m_inHomePoint = false;
  bool m_onHill = false;
  bool m_weaponFiring = false;
  bool m_weaponReloading = false;
  bool m_classUpgraded = false;
  bool m_upgradePending = false;
  int32_t m_scavengerPickup = -1;
  // This life's death has been counted for its killer (hits on the body after the
  // fatal one count nothing).
  bool m_deathCounted = false;
  // The death camera.
  CVector3 m_deathCameraPivot{0.0f, 0.0f, 0.0f};
  float m_deathCameraDistance = 0.0f;
  float m_deathCameraElevation = 0.0f;
  float m_deathCameraHeading = 0.0f;
  int32_t m_savedCameraOwner = kNoDeathCamera;
};
