#pragma once
// Field ids of the property records of the level's logic objects and level-flow
// triggers (counter, basic timer, dispatcher, checkpoint trigger, level-switch and
// end-of-level triggers) and of the presentation triggers (tutorial text, camera
// shaker, mesh emitter, animation action, look-at and animation-bank triggers), of the
// player weapon trigger, the weapon power-up and the weapon upgrade station; the
// basic trigger reads the two it shares with them from here. Their messages are in scriptobjects/ScriptMessages.h. Header only.

#include <cstdint>

#include "core/NameCrc.h"
#include "scriptobjects/PlacedTriggerFields.h"

namespace LogicTriggerField {
// Several classes: start at once, and act only once (bools).
constexpr uint32_t kStartEnabled = PlacedTriggerField::kStartActive;
constexpr uint32_t kOneShot = PlacedTriggerField::kOneShot;  // bool, final after its last firing
// Several classes: wait for "Activate" rather than the player's entry (bool).
constexpr uint32_t kWaitForActivate = 0xC7496193;

// Counter ("Counter").
constexpr uint32_t kCounterTarget = NameCrc("TargetCount");  // int, the count that fires it
constexpr uint32_t kCounterRepeat = NameCrc("Repeat");  // bool, keep counting after firing
constexpr uint32_t kCounterPrompt = NameCrc("Prompt");  // text, key of the prompt text
constexpr uint32_t kCounterReachedMessages = 0x8C0360FB;  // list of message ids
constexpr uint32_t kCounterReachedGroups = 0xE3EB9CCD;  // list of group ids

// Basic timer ("BasicTimer").
constexpr uint32_t kTimerRepeatCount = kCounterRepeat;  // int, extra cycles after the first
constexpr uint32_t kTimerWholeSeconds = 0x77D103F9;  // int, duration; wins when present
constexpr uint32_t kTimerSeconds = 0xA4A908D6;  // float, duration otherwise
constexpr uint32_t kTimerShowOnHud = 0xA2456844;  // bool
constexpr uint32_t kTimerEndMessages = 0x34A6BA8A;  // list of message ids
constexpr uint32_t kTimerEndGroups = 0x42D59805;  // list of group ids

// Dispatcher ("Dispatcher").
constexpr uint32_t kDispatcherListen = 0xCA878B73;  // list of message ids heard
constexpr uint32_t kDispatcherMessages = 0x697377CE;  // list of message ids sent
constexpr uint32_t kDispatcherGroups = 0x01EA1752;  // list of group ids

// Checkpoint trigger ("CheckpointTrigger").
constexpr uint32_t kCheckpointStartEnabled = NameCrc("StartEnabled");  // bool
constexpr uint32_t kCheckpointActivateMessages = 0xA8DF5D18;  // list of message ids
constexpr uint32_t kCheckpointActivateGroups = 0x284ADDC3;  // list of group ids
constexpr uint32_t kCheckpointRestoreMessages = 0x188E81B1;  // list of message ids
constexpr uint32_t kCheckpointRestoreGroups = 0xD8EAF4CD;  // list of group ids

// Level-switch trigger ("SwitchLevelTrigger").
constexpr uint32_t kSwitchLevelId = 0xEA0C9A57;  // int, the level's id (CRC-32 of its name)

// End-of-level trigger ("EndLevelTrigger").
constexpr uint32_t kEndLevelStartInactive = NameCrc("StartInactive");  // bool, wait for "Activate"
constexpr uint32_t kEndLevelSuccess = 0xBF0639C6;  // bool
constexpr uint32_t kEndLevelDisplayPrompt = 0x5D55D58C;  // bool, not supported

// The volume of the direct-damage trigger, the area-triggered effect's bullet phantom and
// the path-finding disable volume, centred on the trigger's position along world axes.
constexpr uint32_t kAreaVolumeType = NameCrc("VolumeType");  // enum, kAreaSphere .. kAreaBox
constexpr uint32_t kAreaRadius = NameCrc("Radius");  // float, sphere, cylinder and capsule
constexpr uint32_t kAreaTop = PlacedTriggerField::kAreaTop;  // float, top above the trigger's height
constexpr uint32_t kAreaBottom = PlacedTriggerField::kAreaBottom;  // float, bottom above the trigger's height
constexpr uint32_t kAreaHalfX = PlacedTriggerField::kAreaHalfX;  // float, box half-sizes along world X, Y, Z
constexpr uint32_t kAreaHalfY = PlacedTriggerField::kAreaHalfY;
constexpr uint32_t kAreaHalfZ = PlacedTriggerField::kAreaHalfZ;
constexpr int32_t kAreaSphere = 0;
constexpr int32_t kAreaUpright = 1;  // a cylinder (damage) or a capsule (phantoms)
constexpr int32_t kAreaBox = 2;

// Direct-damage trigger ("DirectDamageTrigger").
constexpr uint32_t kDamagePerSecond = NameCrc("DamagePerSecond");  // float
constexpr uint32_t kDamageFilterGroups = 0x681E73A6;  // list of group ids, empty: every player

// Broadcast zone ("BroadcastZone"): its groups are the "Group" list.
constexpr uint32_t kBroadcastGroups = PlacedTriggerField::kGroups;

// Area-triggered effect ("AreaTriggeredEffect").
constexpr uint32_t kEffectOnPlayerEnter = 0x013EE9DC;  // bool
constexpr uint32_t kEffectOnNpcEnter = 0xF0C0B7B1;  // int, any value but 0
constexpr uint32_t kEffectEnterActor = 0x8530E114;  // text, path whose base name names the mesh actor
constexpr uint32_t kEffectImpactActor = 0x6E559369;  // text, the same for bullet impacts
constexpr uint32_t kEffectBulletCollision = 0x278E4C26;  // bool, build the bullet phantom

// Compartment trigger ("CompartmentTrigger") and irradiance volume trigger.
constexpr uint32_t kCompartmentId = NameCrc("CompartmentID");  // int
constexpr uint32_t kLightVolumeId = 0x12CBEE6A;  // int, only its low 16 bits count

// Tutorial text object ("TutorialTextObject").
constexpr uint32_t kTutorialTitle = 0xA1CD6640;  // int, string id of the title (0: nothing shown)
constexpr uint32_t kTutorialText = 0xEAF7576F;  // int, string id of the text
constexpr uint32_t kTutorialSprite = 0xC5A686E5;  // int, sprite id of the picture
constexpr uint32_t kTutorialWaitsForActivate = kWaitForActivate;

// Camera shaker ("CameraShaker"); its one-shot flag is kOneShot.
constexpr uint32_t kShakeRumbleEffect = 0xA00D19CC;  // int, the remote's rumble effect (0 to 13)
// The rumble effect numbers the remote knows (0 to this), for the shaker's field and a
// sequence's rumble action.
constexpr int kHighestRumbleEffect = 13;
constexpr uint32_t kShakeMagnitude = 0x6B433A31;  // float
constexpr uint32_t kShakeWeakenWithDistance = 0xF02EBEAF;  // bool
constexpr uint32_t kShakeDistanceStep = 0x61C9AC6B;  // float, units per weakening step
constexpr uint32_t kShakeSeconds = 0x7F29E296;  // int, duration
constexpr uint32_t kShakeRate = 0xA48E3AB0;  // float, shakes per second
constexpr uint32_t kShakeAlsoBlur = 0xF41FB455;  // bool
constexpr uint32_t kShakeBlurRampIn = 0x7AE37DBE;  // float, frames
constexpr uint32_t kShakeBlurRampOut = 0x006AF416;  // float, frames
constexpr uint32_t kShakeFirstSound = 0x886386DD;  // int, sound alias (0: none)
constexpr uint32_t kShakeSecondSound = 0x116AD767;  // int, sound alias (0: none)

// Mesh emitter ("MeshEmitter"); a scripted sequence's emit-mesh action reads the
// same fields.
constexpr uint32_t kEmitterObject = 0xAD8E6C2C;  // text, static-object definition
constexpr uint32_t kEmitterCount = 0x35453D16;  // int, objects per "Activate"
constexpr uint32_t kEmitterConeDegrees = 0x2B6D8924;  // float, half-angle
constexpr uint32_t kEmitterSpeed = 0x82053C34;  // float
constexpr uint32_t kEmitterSpeedVariation = 0x4E16E090;  // float, plus or minus
constexpr uint32_t kEmitterRandomOrientation = 0xBE3445A1;  // bool
constexpr uint32_t kEmitterSpinDegrees = 0x4CC011A8;  // float (0: no spin)
constexpr uint32_t kEmitterSpinVariation = 0x8F53C0CF;  // float, plus or minus, degrees
constexpr uint32_t kEmitterVolumeType = kAreaVolumeType;  // 2 the oriented box
constexpr uint32_t kEmitterBoxRight = kAreaHalfX;  // the oriented box's half extents
constexpr uint32_t kEmitterBoxFront = kAreaHalfY;
constexpr uint32_t kEmitterBoxUp = kAreaHalfZ;

// Animation action trigger ("AnimationActionTrigger"); it starts active by
// kStartEnabled and filters by PlacedTriggerField::kGroupFilter.
constexpr uint32_t kAnimTeam = PlacedTriggerField::kTeam;  // enum, 3 any team
constexpr uint32_t kAnimPackage = NameCrc("Animation");  // text, animation package
constexpr uint32_t kAnimPlayCount = 0x951304E2;  // int, slots a "Play" visits
constexpr uint32_t kAnimHoldSeconds = 0x887C81E0;  // float, hold of the action step
constexpr uint32_t kAnimWaitForPlay = NameCrc("WaitForPlay");  // bool
constexpr uint32_t kAnimEnterStep = 0xAC60E303;  // bool
constexpr uint32_t kAnimActionStep = 0x74DA8154;  // bool
constexpr uint32_t kAnimExitStep = 0x5E07A053;  // bool

// Animation-bank trigger ("AnimBankTrigger"); it starts enabled by kStartEnabled.
constexpr uint32_t kAnimBankId = 0x0A25E8C5;  // int, the streamed bank

// Player weapon trigger ("PlayerWeaponTrigger").
constexpr uint32_t kOfferedWeapon = NameCrc("Weapon");  // the weapon offered (its definition id)
constexpr uint32_t kWeaponDeactivatable = 0x5861A04C;  // bool
constexpr uint32_t kWeaponLeaveOnDeactivate = 0x007707B5;  // bool
constexpr uint32_t kWeaponEnterOnActivate = 0xC6BC1E65;  // bool

// Weapon power-up ("WeaponPowerup").
constexpr uint32_t kPowerupRespawnDelay = 0xEAE32FDE;  // seconds
constexpr uint32_t kPowerupItem = NameCrc("PowerupType");  // text: the item's name
constexpr uint32_t kPowerupCount = NameCrc("Ammo");
constexpr uint32_t kPowerupNoPhysics = NameCrc("Static");
constexpr uint32_t kPowerupKeep = 0x5E6C028B;
constexpr uint32_t kPowerupGiveDirectly = 0x64EFE056;  // bool: to the local player, no pickup

// Weapon upgrade station ("WeaponUpgradeTrigger"): its records carry the class name.
constexpr const char* kUpgradeStationClassName = "WeaponUpgradeTrigger";
constexpr uint32_t kUpgradeMessageString = 0xCC603BC6;  // string id of the HUD text
constexpr uint32_t kUpgradeModifier = 0x0F63CED7;  // text: the weapon modifier's name
}  // namespace LogicTriggerField
