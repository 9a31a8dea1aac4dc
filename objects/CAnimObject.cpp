#include "objects/CAnimObject.h"

void CAnimObject::InitClass(CScreen*) {}
