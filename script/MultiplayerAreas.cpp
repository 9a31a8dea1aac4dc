#include "script/MultiplayerAreas.h"

#include "script/CommandPost.h"
#include "script/MPObject.h"
#include "script/TerritoryTrigger.h"

void InitMultiplayerAreaClasses() {
  CommandPost::InitClass();
  MPObject::InitClass();
  TerritoryTrigger::InitClass();
}
