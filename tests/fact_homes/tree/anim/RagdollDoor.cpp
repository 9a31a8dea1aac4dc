#include "platform/physics/Physics.h"
