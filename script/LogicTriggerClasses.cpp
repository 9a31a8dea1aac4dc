#include "script/LogicTriggerClasses.h"

#include "script/BasicTimer.h"
#include "script/CheckpointTrigger.h"
#include "script/Counter.h"
#include "script/Dispatcher.h"
#include "script/EndLevelTrigger.h"
#include "script/SwitchLevelTrigger.h"

void InitLogicTriggerClasses() {
  Counter::InitClass();
  BasicTimer::InitClass();
  Dispatcher::InitClass();
  CheckpointTrigger::InitClass();
  SwitchLevelTrigger::InitClass();
  EndLevelTrigger::InitClass();
}
