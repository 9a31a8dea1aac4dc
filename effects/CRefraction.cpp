#include "effects/CRefraction.h"

void CRefraction::InitClass() {}
void CRefraction::Update(float) {}
