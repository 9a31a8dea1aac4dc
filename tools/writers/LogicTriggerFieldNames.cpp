/*
 * Translates a script class and a field name, as a level source spells them, into the numeric id
 * of that property field. The knowledge sits in one constant table of class, name and id rows, and
 * LogicTriggerFieldId searches it from the top. Ids come from the shared field constants instead
 * of being repeated as numbers, so a row cannot drift from the constant it names. Nothing is built
 * at run time and no state changes, so lookups need no setup and may come in any order.
 */
#include "tools/writers/LogicTriggerFieldNames.h"

#include "script/triggers/LogicTriggerFields.h"
#include "scriptobjects/PlacedTriggerFields.h"

namespace kestrel::tools {
namespace {

// One row of the table. Class and name together form the key, because the same name can mean
// different fields: "Seconds" is kTimerSeconds in a BasicTimer but kShakeSeconds in a
// CameraShaker. The reverse also happens: "Top" leads to the one id kAreaTop in
// DirectDamageTrigger, AreaTriggeredEffect and AStarDisable, yet each class needs its own row,
// since there is no fallback from one class to another.
struct FieldName {
  // Both strings point at literals, which live as long as the program, so rows own nothing and the
  // table can be constexpr.
  const char* scriptClass;
  const char* name;
  uint32_t id;
};

namespace F = LogicTriggerField;

// Fields whose id is the hash of their name (StartActive, StartEnabled, StartInactive,
// OneShot, Repeat, TargetCount, Prompt, VolumeType, Radius, DamagePerSecond,
// CompartmentID, Team, Animation, WaitForPlay) need no entry.
constexpr FieldName kFieldNames[] = {
    {"Counter", "ReachedMessages", F::kCounterReachedMessages},
    {"Counter", "ReachedGroups", F::kCounterReachedGroups},
    {"BasicTimer", "WholeSeconds", F::kTimerWholeSeconds},
    {"BasicTimer", "Seconds", F::kTimerSeconds},
    {"BasicTimer", "ShowOnHud", F::kTimerShowOnHud},
    {"BasicTimer", "EndMessages", F::kTimerEndMessages},
    {"BasicTimer", "EndGroups", F::kTimerEndGroups},
    {"Dispatcher", "Listen", F::kDispatcherListen},
    {"Dispatcher", "Dispatch", F::kDispatcherMessages},
    {"Dispatcher", "DispatchGroups", F::kDispatcherGroups},
    {"CheckpointTrigger", "ActivateMessages", F::kCheckpointActivateMessages},
    {"CheckpointTrigger", "ActivateGroups", F::kCheckpointActivateGroups},
    {"CheckpointTrigger", "RestoreMessages", F::kCheckpointRestoreMessages},
    {"CheckpointTrigger", "RestoreGroups", F::kCheckpointRestoreGroups},
    {"SwitchLevelTrigger", "Level", F::kSwitchLevelId},
    {"EndLevelTrigger", "Success", F::kEndLevelSuccess},
    {"EndLevelTrigger", "DisplayPrompt", F::kEndLevelDisplayPrompt},
    {"DirectDamageTrigger", "Top", F::kAreaTop},
    {"DirectDamageTrigger", "Bottom", F::kAreaBottom},
    {"DirectDamageTrigger", "HalfX", F::kAreaHalfX},
    {"DirectDamageTrigger", "HalfY", F::kAreaHalfY},
    {"DirectDamageTrigger", "HalfZ", F::kAreaHalfZ},
    {"DirectDamageTrigger", "FilterGroups", F::kDamageFilterGroups},
    {"AreaTriggeredEffect", "Top", F::kAreaTop},
    {"AreaTriggeredEffect", "Bottom", F::kAreaBottom},
    {"AreaTriggeredEffect", "HalfX", F::kAreaHalfX},
    {"AreaTriggeredEffect", "HalfY", F::kAreaHalfY},
    {"AreaTriggeredEffect", "HalfZ", F::kAreaHalfZ},
    {"AreaTriggeredEffect", "OnPlayerEnter", F::kEffectOnPlayerEnter},
    {"AreaTriggeredEffect", "OnNpcEnter", F::kEffectOnNpcEnter},
    {"AreaTriggeredEffect", "EnterEffect", F::kEffectEnterActor},
    {"AreaTriggeredEffect", "ImpactEffect", F::kEffectImpactActor},
    {"AreaTriggeredEffect", "BulletCollision", F::kEffectBulletCollision},
    {"AStarDisable", "Top", F::kAreaTop},
    {"AStarDisable", "Bottom", F::kAreaBottom},
    {"AStarDisable", "HalfX", F::kAreaHalfX},
    {"AStarDisable", "HalfY", F::kAreaHalfY},
    {"AStarDisable", "HalfZ", F::kAreaHalfZ},
    {"IrradianceVolumeTrigger", "LightVolume", F::kLightVolumeId},
    {"TutorialTextObject", "Title", F::kTutorialTitle},
    {"TutorialTextObject", "Text", F::kTutorialText},
    {"TutorialTextObject", "Sprite", F::kTutorialSprite},
    {"TutorialTextObject", "WaitForMessage", F::kTutorialWaitsForActivate},
    {"CameraShaker", "RumbleEffect", F::kShakeRumbleEffect},
    {"CameraShaker", "Magnitude", F::kShakeMagnitude},
    {"CameraShaker", "WeakenWithDistance", F::kShakeWeakenWithDistance},
    {"CameraShaker", "DistanceStep", F::kShakeDistanceStep},
    {"CameraShaker", "Seconds", F::kShakeSeconds},
    {"CameraShaker", "Rate", F::kShakeRate},
    {"CameraShaker", "AlsoBlur", F::kShakeAlsoBlur},
    {"CameraShaker", "BlurRampIn", F::kShakeBlurRampIn},
    {"CameraShaker", "BlurRampOut", F::kShakeBlurRampOut},
    {"CameraShaker", "FirstSound", F::kShakeFirstSound},
    {"CameraShaker", "SecondSound", F::kShakeSecondSound},
    {"MeshEmitter", "Object", F::kEmitterObject},
    {"MeshEmitter", "Count", F::kEmitterCount},
    {"MeshEmitter", "ConeDegrees", F::kEmitterConeDegrees},
    {"MeshEmitter", "Speed", F::kEmitterSpeed},
    {"MeshEmitter", "SpeedVariation", F::kEmitterSpeedVariation},
    {"MeshEmitter", "RandomOrientation", F::kEmitterRandomOrientation},
    {"MeshEmitter", "SpinDegrees", F::kEmitterSpinDegrees},
    {"MeshEmitter", "SpinVariation", F::kEmitterSpinVariation},
    {"MeshEmitter", "BoxRight", F::kEmitterBoxRight},
    {"MeshEmitter", "BoxFront", F::kEmitterBoxFront},
    {"MeshEmitter", "BoxUp", F::kEmitterBoxUp},
    {"AnimationActionTrigger", "PlayCount", F::kAnimPlayCount},
    {"AnimationActionTrigger", "HoldSeconds", F::kAnimHoldSeconds},
    {"AnimationActionTrigger", "EnterStep", F::kAnimEnterStep},
    {"AnimationActionTrigger", "ActionStep", F::kAnimActionStep},
    {"AnimationActionTrigger", "ExitStep", F::kAnimExitStep},
    {"AnimBankTrigger", "Bank", F::kAnimBankId},
    {"PlayerWeaponTrigger", "Deactivatable", LogicTriggerField::kWeaponDeactivatable},
    {"PlayerWeaponTrigger", "LeaveOnDeactivate", LogicTriggerField::kWeaponLeaveOnDeactivate},
    {"PlayerWeaponTrigger", "EnterOnActivate", LogicTriggerField::kWeaponEnterOnActivate},
    {"WeaponPowerup", "GiveDirectly", LogicTriggerField::kPowerupGiveDirectly},
    {"WeaponUpgradeTrigger", "Message", LogicTriggerField::kUpgradeMessageString},
    {"WeaponUpgradeTrigger", "Modifier", LogicTriggerField::kUpgradeModifier},
    {"WeaponUpgradeTrigger", "DisplayObject", PlacedTriggerField::kPlacedModel},
};

}  // namespace

// Linear search that stops at the first matching row, so if a pair were entered twice, the later
// row would have no effect. On false, `id` keeps the value the caller gave it, so the result must
// be tested before the id is used.
bool LogicTriggerFieldId(std::string_view scriptClass, std::string_view name, uint32_t& id) {
  for (const FieldName& field : kFieldNames) {
    // Both comparisons are exact, including letter case. For "CameraShaker" and "Seconds", the
    // BasicTimer row of the same name is passed over because its class differs, and the search
    // goes on to the CameraShaker row.
    if (scriptClass == field.scriptClass && name == field.name) {
      id = field.id;
      return true;
    }
  }
  // Reached for an unknown class and for an unknown field of a known class alike; the caller
  // cannot tell the two apart. A field named by its hash also ends here, as it has no row.
  return false;
}

}  // namespace kestrel::tools
