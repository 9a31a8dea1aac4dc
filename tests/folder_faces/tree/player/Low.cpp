#include "script/Face.h"
