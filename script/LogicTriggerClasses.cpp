/*
 * Registers twelve logic and trigger classes in one call, by running the InitClass of each in a
 * fixed sequence. Nothing is returned or checked between the calls. A further class of this kind
 * needs both its include and its call here to be registered with them.
 */
#include "script/LogicTriggerClasses.h"

#include "script/AStarDisable.h"
#include "script/AreaTriggeredEffect.h"
#include "script/BasicTimer.h"
#include "script/BroadcastZone.h"
#include "script/CheckpointTrigger.h"
#include "script/CompartmentTrigger.h"
#include "script/Counter.h"
#include "script/DirectDamageTrigger.h"
#include "script/Dispatcher.h"
#include "script/EndLevelTrigger.h"
#include "script/IrradianceVolumeTrigger.h"
#include "script/SwitchLevelTrigger.h"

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
