#include "render/CScreenZQGL.h"

#include "core/VOP.h"
#include "game/QorLoader.h"
#include "gfxlib/AbortHandler.h"
#include "gfxlib/Device.h"

void* ZQGL_new(unsigned long size, const char* label) {
  return VOP_alloc(label, static_cast<int32_t>(size), 0x580);
}

void ZQGL_delete(void* block, unsigned long) { VOP_free(block); }

int ZQGL_abort() { return 0; }

void CScreenZQGL::MemInit() {
  ZQGL::Device::SetNewOverride(ZQGL_new);
  ZQGL::Device::SetDeleteOverride(ZQGL_delete);
  ZQGL::SetAbortHandler(ZQGL_abort);
}

void CScreenZQGL::SetCurrent() {
  SetVideoTiming(QorLoaderRvl::InstanceRvl()->TvFormat());
  SetTitleSafeMapping();
  CScreen::SetCurrent();
}

int CScreenZQGL::Wait() {
  WaitForRetraces();
  return CountRetracesSinceLastWait();
}

CDrawContext* CScreenZQGL::NewDrawContext(const CCamera&, const CViewport&) { return nullptr; }

CDrawContext* CScreenZQGL::NewTextureContext(const CCamera&, const CViewport&) { return nullptr; }

void CScreenZQGL::DeleteDrawContext(CDrawContext*) {}
