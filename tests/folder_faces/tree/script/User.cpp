#include "player/Face.h"
#include "player/Hidden.h"
#include "ai/agent/Soldier.h"
