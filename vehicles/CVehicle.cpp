#include "vehicles/CVehicle.h"

void CVehicle::Reset() {}
