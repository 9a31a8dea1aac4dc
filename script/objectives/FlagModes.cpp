/*
 * Runs the five flag modes' class registrations in one call, so that start-up code needs only
 * FlagModes.h and not each mode's header.
 */
#include "script/objectives/FlagModes.h"

#include "script/objectives/CObjectiveArtilleryFlag.h"
#include "script/objectives/ObjectiveCTF.h"
#include "script/objectives/ObjectiveCatchMe.h"
#include "script/objectives/ObjectiveScavengerHunt.h"
#include "script/objectives/ObjectiveStolenFlag.h"

void InitFlagModeClasses() {
  ObjectiveCTF::InitClass();
  ObjectiveStolenFlag::InitClass();
  ObjectiveCatchMe::InitClass();
  CObjectiveArtilleryFlag::InitClass();
  ObjectiveScavengerHunt::InitClass();
}
