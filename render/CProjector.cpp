#include "render/CProjector.h"

void CProjector::InitClass() {}
