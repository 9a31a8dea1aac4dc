#include "gfxlib/Device.h"

namespace ZQGL {

void Device::SetNewOverride(ZQGLInternal::MallocHook hook) { ZQGLInternal::ZQGLMalloc = hook; }
void Device::SetDeleteOverride(ZQGLInternal::FreeHook hook) { ZQGLInternal::ZQGLFree = hook; }

}  // namespace ZQGL
