#include "vehicles/SmartObjectManager.h"

namespace SmartObject {

void Manager::InitClass() {}
void Manager::Init() {}
void Manager::UpdateInstances() {}
void Manager::Reset() {}
void Manager::Shutdown() {}

}  // namespace SmartObject
