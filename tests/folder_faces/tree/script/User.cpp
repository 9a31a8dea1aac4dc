#include "player/Face.h"
#include "player/Hidden.h"
