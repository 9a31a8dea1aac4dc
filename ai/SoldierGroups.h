#pragma once
// The broadcast groups a soldier belongs to, as the scripted tactics match them
// against a rig point's filter: the "Group" list of the placed record behind the
// soldier's script object. Main thread only.

#include "scriptobjects/FlexPropDatabase.h"

class SoldierAI;

// The list; the empty list for a soldier without a placed record or without groups.
propertydata::FlexPropList SoldierGroupList(const SoldierAI* soldier);
