#pragma once
// The graphics device. For now it holds the overrides of the library's memory
// hooks, which may be set before any device exists.

#include "gfxlib/ZQGLMemory.h"

namespace ZQGL {

class Device {
 public:
  // Replace ZQGLMalloc and ZQGLFree; never restored.
  static void SetNewOverride(ZQGLInternal::MallocHook hook);
  static void SetDeleteOverride(ZQGLInternal::FreeHook hook);
};

}  // namespace ZQGL
