#include "effects/CEnvmap.h"

void CEnvmap::InitClass() {}
