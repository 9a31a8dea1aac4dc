#include "world/CCompartment.h"

#include "world/SphericalCardOccluder.h"

void CCompartment::InitClass(CScreen*) { SphericalCardOccluderManager::InitClass(); }
void CCompartment::Shutdown() { SphericalCardOccluderManager::Shutdown(); }
void CCompartment::GlobalReset() {}
void CCompartment::ReleaseSharedRenderNode() {}
void CCompartment::SetCullingAntiFrustum(CDrawContext& drawContext) {
  SphericalCardOccluderManager::SetCullingAntiFrustum(drawContext);
}
