#pragma once
#include "player/Hidden.h"
