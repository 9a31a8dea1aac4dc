#include "render/CCamera.h"

void CCamera::InitClass() {}
