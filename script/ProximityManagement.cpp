/*
 * Provides the proximity reset as an empty call.
 */
#include "script/ProximityManagement.h"

void ResetProximityManagement() {}
