/*
 * Runs the InitClass of one logic or level-flow trigger class after another, so a single start-up
 * call registers them all.
 */
#include "script/triggers/LogicTriggerClasses.h"

#include "script/triggers/AStarDisable.h"
#include "script/triggers/AreaTriggeredEffect.h"
#include "script/triggers/BasicTimer.h"
#include "script/triggers/BroadcastZone.h"
#include "script/triggers/CheckpointTrigger.h"
#include "script/triggers/CompartmentTrigger.h"
#include "script/triggers/Counter.h"
#include "script/triggers/DirectDamageTrigger.h"
#include "script/triggers/Dispatcher.h"
#include "script/triggers/EndLevelTrigger.h"
#include "script/triggers/IrradianceVolumeTrigger.h"
#include "script/triggers/SwitchLevelTrigger.h"

// A class added to this family needs its own line here. SwitchLevelTrigger::InitClass keeps its
// registration in a function-local static, so a repeated call does not construct it again.
void InitLogicTriggerClasses() {
  Counter::InitClass();
  BasicTimer::InitClass();
  Dispatcher::InitClass();
  CheckpointTrigger::InitClass();
  SwitchLevelTrigger::InitClass();
  EndLevelTrigger::InitClass();
  DirectDamageTrigger::InitClass();
  Compartment::CompartmentTrigger::InitClass();
  IrradianceVolumeTrigger::InitClass();
  AStarDisable::InitClass();
  BroadcastZone::InitClass();
  AreaTriggeredEffect::InitClass();
}
