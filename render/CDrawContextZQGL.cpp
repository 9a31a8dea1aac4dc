#include "render/CDrawContextZQGL.h"

void CDrawContextZQGL::InitClass() {}
