#include "render/GlobalColorModifier.h"

void GlobalColorModifier::InitClass() {}
