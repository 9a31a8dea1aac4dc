// A lower room reaching a higher one.
#include "ai/nav/Search.h"
#include "ai/agent/Soldier.h"
