#include "world/Face.h"
