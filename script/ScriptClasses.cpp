/*
 * Registers every script class by calling one static InitClass, or one group function, after
 * another. Control runs straight down InitScriptClasses, with no branch and no result to check, so
 * the order of registration is the order of the calls. In the classes whose InitClass is shown,
 * the call builds a function-local static BSObjectClassInfo that ties the class id to a create and
 * destroy callback. Such an object is built on the first call only, and it stays until the program
 * ends.
 */
#include "script/ScriptClasses.h"

#include "script/areas/MultiplayerAreas.h"
#include "script/dialogue/GagDialogueTrigger.h"
#include "script/dialogue/SoundDialogTrigger.h"
#include "script/drops/PlaneDrop.h"
#include "script/drops/SupplyDrop.h"
#include "script/medals/TrainingJumpScoreTrigger.h"
#include "script/medals/WeaponExpertTrigger.h"
#include "script/medals/WingsMedalTrigger.h"
#include "script/objectives/BazookaTrigger.h"
#include "script/objectives/BombModes.h"
#include "script/objectives/FlagModes.h"
#include "script/objectives/HillModes.h"
#include "script/objectives/MissionObjective.h"
#include "script/objectives/ObjectiveBead.h"
#include "script/objectives/ObjectiveDeathmatch.h"
#include "script/objectives/ObjectiveElimination.h"
#include "script/objectives/ObjectiveTeamDeathmatch.h"
#include "script/ordnance/DemoCharge.h"
#include "script/ordnance/ExplosionObject.h"
#include "script/ordnance/ProjectileGenerator.h"
#include "script/ordnance/ProjectileTarget.h"
#include "script/pickups/ClassPowerUpTrigger.h"
#include "script/pickups/PlayerWeaponTrigger.h"
#include "script/pickups/WeaponPowerup.h"
#include "script/pickups/WeaponUpgradeTrigger.h"
#include "script/presentation/CommandIconScript.h"
#include "script/presentation/HudSwap.h"
#include "script/presentation/PresentationTriggerClasses.h"
#include "script/presentation/SlowQor.h"
#include "script/sequences/EffectsPackage.h"
#include "script/sequences/GagTrigger.h"
#include "script/triggers/BasicTrigger.h"
#include "script/triggers/CSATrigger.h"
#include "script/triggers/LogicTriggerClasses.h"

void InitScriptClasses() {
  BasicTrigger::InitClass();
  // A group function registers a whole family, so a new logic trigger belongs in that function and
  // not in this list.
  InitLogicTriggerClasses();
  InitPresentationTriggerClasses();
  Gag::GagTrigger::InitClass();
  Gag::EffectsPackage::InitClass();
  Sound::SoundDialogTrigger::InitClass();
  Sound::GagDialogueTrigger::InitClass();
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
  // Expands to CommandPost, MPObject and TerritoryTrigger, in that order. A class left out of its
  // group has no callback registered under its id.
  InitMultiplayerAreaClasses();
  InitHillModeClasses();
  InitBombModeClasses();
}
