/*
 * Shutdown is an empty step, so repeating it changes nothing.
 */
#include "script/BombSiteFactory.h"

void BombSiteFactory::Shutdown() {}
