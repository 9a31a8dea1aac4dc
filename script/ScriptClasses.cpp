#include "script/ScriptClasses.h"

#include "script/BasicTrigger.h"
#include "script/BazookaTrigger.h"
#include "script/CSATrigger.h"
#include "script/ClassPowerUpTrigger.h"
#include "script/CommandIconScript.h"
#include "script/DemoCharge.h"
#include "script/EffectsPackage.h"
#include "script/ExplosionObject.h"
#include "script/FlagModes.h"
#include "script/GagTrigger.h"
#include "script/HillModes.h"
#include "script/HudSwap.h"
#include "script/LogicTriggerClasses.h"
#include "script/MissionObjective.h"
#include "script/MultiplayerAreas.h"
#include "script/ObjectiveBead.h"
#include "script/ObjectiveBombMode.h"
#include "script/ObjectiveDeathmatch.h"
#include "script/ObjectiveElimination.h"
#include "script/ObjectiveTeamDeathmatch.h"
#include "script/PlaneDrop.h"
#include "script/PlayerWeaponTrigger.h"
#include "script/PresentationTriggerClasses.h"
#include "script/ProjectileGenerator.h"
#include "script/ProjectileTarget.h"
#include "script/SlowQor.h"
#include "script/SupplyDrop.h"
#include "script/TrainingJumpScoreTrigger.h"
#include "script/WeaponExpertTrigger.h"
#include "script/WeaponPowerup.h"
#include "script/WeaponUpgradeTrigger.h"
#include "script/WingsMedalTrigger.h"

void InitScriptClasses() {
  BasicTrigger::InitClass();
  InitLogicTriggerClasses();
  InitPresentationTriggerClasses();
  Gag::GagTrigger::InitClass();
  Gag::EffectsPackage::InitClass();
  CSATrigger::InitClass();
  HudSwap::InitClass();
  SlowQor::InitClass();
  CommandIconScript::InitClass();
  WeaponPowerup::InitClass();
  PlayerWeaponTrigger::InitClass();
  ProjectileTarget::InitClass();
  ExplosionObject::InitClass();
  ProjectileGenerator::InitClass();
  PlaneDrop::InitClass();
  SupplyDrop::InitClass();
  DemoCharge::InitClass();
  WeaponUpgradeTrigger::InitClass();
  TrainingJumpScoreTrigger::TrainingJumpScoreTrigger::InitClass();
  WeaponExpertTrigger::InitClass();
  WingsMedalTrigger::InitClass();
  BazookaTrigger::InitClass();
  ClassPowerUpTrigger::InitClass();
  ObjectiveElimination::InitClass();
  MissionObjective::InitClass();
  ObjectiveBead::InitClass();
  ObjectiveDeathmatch::InitClass();
  ObjectiveTeamDeathmatch::InitClass();
  InitFlagModeClasses();
  InitMultiplayerAreaClasses();
  InitHillModeClasses();
  InitBombModeClasses();
}
