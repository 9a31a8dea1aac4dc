#include "tools/writers/LogicTriggerFieldNames.h"

#include "script/LogicTriggerFields.h"

namespace kestrel::tools {
namespace {

struct FieldName {
  const char* scriptClass;
  const char* name;
  uint32_t id;
};

namespace F = LogicTriggerField;

// Fields whose id is the hash of their name (StartActive, StartEnabled, StartInactive,
// OneShot, Repeat, TargetCount, Prompt, VolumeType, Radius, DamagePerSecond, CompartmentID)
// need no entry.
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
};

}  // namespace

bool LogicTriggerFieldId(std::string_view scriptClass, std::string_view name, uint32_t& id) {
  for (const FieldName& field : kFieldNames) {
    if (scriptClass == field.scriptClass && name == field.name) {
      id = field.id;
      return true;
    }
  }
  return false;
}

}  // namespace kestrel::tools
