#include "vehicles/SmartObjectRegistry.h"

namespace SmartObject {

void Registry::InitClass() {}
void Registry::Reset() {}

}  // namespace SmartObject
