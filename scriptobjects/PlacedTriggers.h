#pragma once
// The level's placed script objects, which make up the trigger table
// (scriptobjects/TriggerObject.h). When the scripting system comes up at level load and
// at each restart, the table is built from the level's property records
// (scriptobjects/FlexPropDatabase.h) in index order, so a trigger's index is its
// property index, which the proximity tree's leaves name: each trigger holds its
// record, whose name, class (its script class), placement and fields it reads in
// place; a level without property data has no triggers. Then a trigger whose class has a property
// creation callback (scriptobjects/PropertyCreationCallbackObject.h) is handed to it,
// and every other trigger whose class is registered (scriptobjects/BSObjectClassInfo.h)
// gets a fresh script object from CreateBSObject (scriptobjects/BSUtil.h), numbered
// and in the live list like every other; the objects are taken down again at the next
// restart and at level end, when the table is forgotten. Main thread.

#include <cstdint>

#include "scriptobjects/PropertyDataFormat.h"

class BSObject;

namespace PlacedTriggers {

// The records a level keeps (the trigger table's capacity); more are refused with a
// message.
constexpr int kMaxTriggers = static_cast<int>(PropertyDataFormat::kMaxTriggers);
// Makes the table (start-up).
void InitClass();
// Takes down the script objects there are, then hands each trigger of a property
// class to its creation callback and makes a script object for every other trigger
// whose class is registered (a trigger of a class the program does not make keeps
// none, and the class is refused once; a player start keeps none). A level whose
// property data was refused (scriptobjects/LevelPropertyData.h) has no triggers.
void CreateScriptObjects();
// Every script object is taken down (its class's callback first) and forgotten.
void DestroyScriptObjects();
// Level end: the script objects go and the records are forgotten.
void Shutdown();

int GetNumTriggers();
// Script classes of this run's levels that the program does not make: a class is
// counted (and said on the alert channel) once a level, however many objects of it
// the level places.
int GetNumRefusedScriptClasses();

}  // namespace PlacedTriggers
