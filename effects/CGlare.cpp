#include "effects/CGlare.h"

void CGlare::InitClass() {}
void CGlare::Init() {}
void CGlare::Reset() {}
void CGlare::Shutdown() {}
