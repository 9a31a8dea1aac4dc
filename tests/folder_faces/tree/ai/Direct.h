#pragma once
// Files directly in the folder stand above its rooms.
#include "ai/agent/Soldier.h"
