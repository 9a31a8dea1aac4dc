/*
 * Calls each area class's InitClass, whose function-local static registers that class once.
 */
#include "script/areas/MultiplayerAreas.h"

#include "script/areas/CommandPost.h"
#include "script/areas/MPObject.h"
#include "script/areas/TerritoryTrigger.h"

void InitMultiplayerAreaClasses() {
  CommandPost::InitClass();
  MPObject::InitClass();
  TerritoryTrigger::InitClass();
}
