#pragma once
// The player tuning record: every number that shapes how the player moves, turns,
// aims, sprints, falls, heals and is rewarded. One process-wide record,
// g_playerTuning, holds the built-in defaults from program load; each placed object of
// property class "PlayerTuning" a level creates overwrites it (BuildTuningVariables),
// and nothing resets it between levels. A tuning object also sets the controller
// tuning (aiming speeds, the full-deflection values and the two curves:
// input/ControllerTuning.h) until the level's "ControllerTuningType" record has been
// read, and then leaves it alone. Readers read the record in place. Main thread.

#include <cstdint>

#include "player/tuning/ShellShockTuning.h"

class TriggerObject;

// The values of one multiplayer class (Soldier, Sniper, HeavyWeapon, Rifleman,
// General), read under text keys made from the class name; all 0 until a tuning
// object is read.
struct PlayerClassTuning {
  const char* name = nullptr;
  float healthTotal = 0.0f;
  float healthRegenerationRate = 0.0f;
  float healthRegenerateDelay = 0.0f;
  float moveSpeedFactor = 0.0f;
  float moveSpeedFactorCarryingFlag = 0.0f;
  // Weapon and grenade names as the CRC-32 of their text; Allied, then Axis.
  uint32_t weapons[2][6] = {};
  // Start and pickup ammunition; Allied, then Axis.
  int32_t ammunition[2][6] = {};

  // The entries of weapons[team].
  static constexpr int kWeapon1 = 0;
  static constexpr int kWeapon2 = 1;
  static constexpr int kWeaponUpgrade1 = 2;
  static constexpr int kWeaponUpgrade2 = 3;
  static constexpr int kGrenade = 4;
  static constexpr int kGrenadeUpgrade = 5;
  // The entries of ammunition[team].
  static constexpr int kStartAmmoWeapon1 = 0;
  static constexpr int kStartAmmoWeapon2 = 1;
  static constexpr int kStartGrenades = 2;
};

class PlayerTuning {
 public:
  static constexpr int kNumClasses = 5;

  // Movement, jumping and sprint (speeds in units per second).
  float runSpeed = 4.0f;
  float backSpeed = 0.05f;
  float sideSpeed = 0.1f;
  float jumpSpeed = 1.0f;
  float jumpCooldown = 0.8f;
  float sprintTurnLimit = 0.5f;
  float sprintRegenerationRate = 25.0f;
  float sprintDrainRate = 35.0f;
  bool sprintNeedsFullPoints = false;
  float contactAngleLimit = 0.0f;  // degrees
  float crouchForwardSpeed = 0.03f;
  float crouchBackSpeed = 0.03f;
  float crouchSideSpeed = 0.03f;
  float proneForwardSpeed = 1.3f;
  float proneBackSpeed = 1.3f;
  float proneSideSpeed = 1.3f;
  float slowedMovementFactor = 0.5f;

  // Parachute.
  float flareTime = 0.0f;
  float flareTerminalSpeed = 0.0f;
  float gravityScale = 0.0f;
  float terminalSpeed = 0.0f;
  float parachuteSidewaysSpeed = 0.0f;
  float parachuteForwardSpeed = 0.0f;
  float gradualTurnFraction = 0.0f;
  float flareTilt = 0.0f;
  float parachutePhantomHeight = 0.0f;
  float parachuteRadius = 0.0f;

  // View and aiming. The field of view is the horizontal half angle in degrees (a
  // tuning object's value is the full angle, halved when read).
  float defaultFieldOfView = 35.0f;
  float respawnViewAngles[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // radians
  float accuracyDrawDistance = 10.0f;
  float stickyAimFactors[2] = {0.25f, 0.75f};
  // The first-person weapon bins draw with the field of view times this factor; no
  // tuning field sets it.
  float weaponViewAngleFactor = 1.0f;

  // Grenades and melee.
  float grenadeThrowTimer = 60.0f;  // ticks
  float lowStrengthThrowThreshold = 0.5f;
  float kickGrenadeLaunchAngle = 45.0f;  // degrees
  float kickGrenadeSpeed = 8.5f;
  float meleeImpactDistances[2] = {0.15f, 0.2f};

  // Health, hearing, bullets and damage.
  float maximumHealth[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // by difficulty
  float healthRegenerationRate = 1.0f;
  float healthRegenerateDelay = 1.0f;
  float footstepLoudness[3] = {20.0f, 10.0f, 5.0f};  // standing, crouched, prone
  float reloadLoudness = 15.0f;
  float thrownBulletLoudness = 75.0f;
  float shotLoudness = 100.0f;
  float bulletFactors[3] = {1.25f, 2.5f, 9.0f};
  float avatarHitZoneFactors[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  float soldierHitZoneFactors[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  // Falling damage: heights (units fallen) and the damage at each.
  float fallHeights[3] = {2.0f, 5.0f, 10.0f};
  float fallDamages[3] = {5.0f, 10.0f, 20.0f};
  // The largest pitch and roll kick offsets of a hit (radians).
  float damageKickSpringBackLimits[2] = {0.0f, 0.0f};
  // A hit's pitch and roll kick (radians), then their spring-back rates (radians a
  // second).
  float damageKickAngles[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  float demolitionChargeDetonation = 0.0f;

  // Items, awards and start-up.
  float medkitReach = 1.0f;
  float medkitViewWidth = 1.0f;
  float medkitViewHeight = 1.0f;
  int32_t maximumCarriedItems = 5;
  float itemDropChance = 0.25f;  // fraction
  int32_t medalsPerAward = 7;
  float sprintBonusPerLevel = 1.25f;
  float healthRegenerationBonusPerLevel = 25.0f;
  float totalHealthBonusPerLevel = 25.0f;
  float checkpointFadeInTime = 0.0f;   // seconds
  float checkpointFadeInDelay = 0.0f;  // seconds

  // Rally mode.
  float rallyDrainRate = 4.25f;
  bool rallyFreeAmmunition = true;
  float rallyDamageFactor = 1.0f;
  float rallyCategoryPoints[7] = {25.0f, 15.0f, 3.0f, 20.0f, 20.0f, 20.0f, 10.0f};  // categories 1, 6, 2, 4, 16, 3, 10
  float rallyStreakBonuses[4] = {20.0f, 25.0f, 30.0f, 15.0f};  // 2, 3, 4 kills, each beyond 4

  // Character collision size factors by difficulty.
  float collisionSizeFactors[4][4] = {
      {1.2f, 1.2f, 1.0f, 1.0f}, {1.1f, 1.1f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}};

  // Shell shock by type; durations 1.5, 3.0 and 4.0 s, types 1 and 2 blurred and
  // flashed.
  ShellShockTuning shellShock[kNumShellShockTypes] = {
      {.duration = 1.5f},
      {.duration = 3.0f, .bloomFadeTicks = 1, .bloomPopFade = 5, .blurStrength = 100, .blurOption = 11,
       .blurAmount = 0.016f, .blurOption2 = 21, .blurSwitch1 = 1, .blurSwitch2 = 1, .blurFade = 0.5f, .fadeTime = 2.0f,
       .motionBlurAmount = 0.6f, .motionBlurRampIn = 0.5f, .motionBlurRampOut = 2.0f, .flashValues = {0.0f, 30.0f}},
      {.duration = 4.0f, .bloomFadeTicks = 1, .bloomPopFade = 5, .blurStrength = 150, .blurOption = 11,
       .blurAmount = 0.016f, .blurOption2 = 21, .blurSwitch1 = 1, .blurSwitch2 = 1, .blurFade = 0.5f, .fadeTime = 3.0f,
       .motionBlurAmount = 0.6f, .motionBlurRampIn = 0.5f, .motionBlurRampOut = 3.0f, .flashValues = {0.0f, 30.0f}},
  };

  // The controller block.
  PlayerClassTuning classes[kNumClasses];
};

extern PlayerTuning g_playerTuning;

// The creation callback of property class "PlayerTuning": fills g_playerTuning from
// the trigger's property record. A value that is not a finite number, or lies outside
// the range its readers can use, is refused with a message naming the object and the
// field, and the record keeps what it held.
void BuildTuningVariables(TriggerObject* trigger);
