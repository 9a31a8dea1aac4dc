#include "render/Face.h"
