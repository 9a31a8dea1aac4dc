#pragma once
// What linking model modules needs in a program without a graphics device (fuzz
// targets, benchmarks), started once: memory, the typed objects model files build in
// place and the "Model" type. No GPU runs there, so the graphics frame number is set
// far from 0: a model whose last-drawn frame (0 in most inputs) looked current would
// make letting it go wait for draws.

#include "core/VOP.h"
#include "gfxlib/DynamicLoader.h"
#include "gfxlib/Model.h"
#include "gfxlib/RenderContext.h"
#include "gfxlib/TAR.h"

namespace kestrel::fuzz {

inline void StartModelLinking() {
  static bool started = false;
  if (started) return;
  VOP_startmemory();
  ZQGL::RegisterTextureObjectTypes();
  ZQGL::DynamicLoader::gConsPool.AddType("Model", ZQGLInternal::ModelConstructor, ZQGLInternal::ModelDestructor);
  ZQGL::RenderContext::gCurrentFrameNumber = 1 << 30;
  started = true;
}

}  // namespace kestrel::fuzz
