#include "vehicles/VehicleFactory.h"

void VehicleFactory::InitClass() {}
void VehicleFactory::Startup() {}
void VehicleFactory::Reset() {}
void VehicleFactory::Shutdown() {}
