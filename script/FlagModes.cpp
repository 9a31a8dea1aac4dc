/*
 * Registers the five flag and hunt objective classes in one call, by running the InitClass of each
 * in turn.
 */
#include "script/FlagModes.h"

#include "script/CObjectiveArtilleryFlag.h"
#include "script/ObjectiveCTF.h"
#include "script/ObjectiveCatchMe.h"
#include "script/ObjectiveScavengerHunt.h"
#include "script/ObjectiveStolenFlag.h"

void InitFlagModeClasses() {
  ObjectiveCTF::InitClass();
  ObjectiveStolenFlag::InitClass();
  ObjectiveCatchMe::InitClass();
  CObjectiveArtilleryFlag::InitClass();
  ObjectiveScavengerHunt::InitClass();
}
