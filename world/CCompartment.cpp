#include "world/CCompartment.h"

void CCompartment::InitClass(CScreen*) {}
void CCompartment::Shutdown() {}
void CCompartment::GlobalReset() {}
void CCompartment::ReleaseSharedRenderNode() {}
