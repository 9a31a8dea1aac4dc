/*
 * Starts the placed multiplayer object class, then the territory trigger class.
 */
#include "script/MultiplayerAreas.h"

#include "script/MPObject.h"
#include "script/TerritoryTrigger.h"

void InitMultiplayerAreaClasses() {
  MPObject::InitClass();
  TerritoryTrigger::InitClass();
}
