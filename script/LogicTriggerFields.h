#pragma once
// Field ids of the property records of the level's logic objects and level-flow
// triggers (counter, basic timer, dispatcher, checkpoint trigger, level-switch and
// end-of-level triggers); the basic trigger reads the two it shares with them from
// here. Their messages are in scriptobjects/ScriptMessages.h. Header only.

#include <cstdint>

#include "core/NameCrc.h"
#include "scriptobjects/PlacedTriggerFields.h"

namespace LogicTriggerField {
// Several classes: start at once, and act only once (bools).
constexpr uint32_t kStartEnabled = PlacedTriggerField::kStartActive;
constexpr uint32_t kOneShot = PlacedTriggerField::kOneShot;  // bool, final after its last firing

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
constexpr uint32_t kAreaTop = 0x5A5FC396;  // float, top above the trigger's height
constexpr uint32_t kAreaBottom = 0xC5AF0932;  // float, bottom above the trigger's height
constexpr uint32_t kAreaHalfX = 0xD184E98F;  // float, box half-sizes along world X, Y, Z
constexpr uint32_t kAreaHalfY = 0xA683D919;
constexpr uint32_t kAreaHalfZ = 0x3F8A88A3;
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
}  // namespace LogicTriggerField
