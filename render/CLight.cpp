#include "render/CLight.h"

void CLight::InitClass() {}
