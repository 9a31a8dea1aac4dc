/*
 * Registers three script classes by calling each one's InitClass in turn, keeping no state itself.
 */
#include "script/objectives/BombModes.h"

#include "script/objectives/BombSiteFactory.h"
#include "script/objectives/ObjectiveBES.h"
#include "script/objectives/ObjectiveFace2Face.h"

void InitBombModeClasses() {
  BombSiteFactory::InitClass();
  ObjectiveBES::InitClass();
  ObjectiveFace2Face::InitClass();
}
