// A room reaching a file left directly in its folder; a lower room through ../.
#include "../nav/Search.h"
#include "ai/Direct.h"
