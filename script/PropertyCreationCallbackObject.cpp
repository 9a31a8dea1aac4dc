#include "script/PropertyCreationCallbackObject.h"

void PropertyCreationCallbackObject::InitClass() {}
