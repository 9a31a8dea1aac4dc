#pragma once
#include "ai/SoldierAI.h"
