#include "render/CScreenZQGL.h"

#include <cstdlib>

#include "core/AllocInfo.h"
#include "core/VOP.h"
#include "game/QorLoader.h"
#include "gfxlib/AbortHandler.h"
#include "gfxlib/Device.h"
#include "gfxlib/RenderContext.h"
#include "gfxlib/ViewPort.h"
#include "gfxlib/ZQGLInterface.h"
#include "platform/os/OSReport.h"
#include "platform/sc/SC.h"
#include "platform/vi/RenderMode.h"
#include "platform/vi/VI.h"
#include "render/CDrawContextZQGL.h"
#include "render/CViewport.h"

namespace {
constexpr uint32_t kFifoBytes = 0x70000;
constexpr uint32_t kVolatileBufferBytes = 0x50000;
}  // namespace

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

// The video mode by TV format: NTSC and MPAL at the screen's size, PAL at 660
// pixels across with its origin moved; progressive scan when the console and the
// display both offer it.
void CScreenZQGL::SetVideoMode() {
  const bool progressive = SCGetProgressiveMode() == SC_PROGRESSIVE_MODE_ON && VIGetDTVStatus() != 0;
  uint16_t overscan = 16;
  int viWidth = Width();
  int originX = 0;
  int originY = 0;
  switch (VIGetTvFormat()) {
    case VI_NTSC:
      OSReport("Setting screen mode: NTSC Scan mode:%d\n", progressive ? 1 : 0);
      m_renderMode = progressive ? &GXNtsc480Prog : &GXNtsc480IntDf;
      break;
    case VI_PAL:
    case VI_EURGB60:
      OSReport("Setting screen mode: PAL\n");
      m_renderMode = &GXPal528IntDf;
      overscan = 0;
      viWidth = 660;
      originX = -12;
      originY = 8;
      break;
    case VI_MPAL:
      OSReport("Setting screen mode: MPAL Scan mode:%d\n", progressive ? 1 : 0);
      m_renderMode = progressive ? &GXMpal480Prog : &GXMpal480IntDf;
      break;
    default:
      OSReport("ERROR! Unsupported video format.\n");
      return;
  }
  m_renderContext->Extension().SetRenderMode(*m_renderMode, overscan);
  m_renderContext->Extension().SetVISize(viWidth, Height());
  m_renderContext->Extension().SetVideoOrigin(originX, originY);
}

// The graphics device and the screen render context, made once.
void CScreenZQGL::StartGraphics() {
  if (m_device != nullptr) return;
  m_device = new ZQGL::Device;
  if (m_device == nullptr || !m_device->Init()) {
    OSReport("ZQGL::Device initialization failed\n");
    std::exit(1);
  }
  m_renderContext = m_device->NewRenderContext();
  if (m_renderContext == nullptr) {
    OSReport("ZQGL::Device initialization failed\n");
    std::exit(1);
  }
  m_renderContext->SetSize(static_cast<float>(Width()), static_cast<float>(Height()));
  SetVideoMode();
  m_renderContext->Extension().SetFifoSize(kFifoBytes);
  ZQGL::RenderContextExtension::SetVolatileBufferSize(kVolatileBufferBytes);
  m_renderContext->SetSyncToVBL(true);
  m_renderContext->SetupFrameBuffers();
  ZQGLInterface::Init();
}

void CScreenZQGL::SetCurrent() {
  SetVideoTiming(QorLoaderRvl::InstanceRvl()->TvFormat());
  SetTitleSafeMapping();
  StartGraphics();
  CScreen::SetCurrent();
}

int CScreenZQGL::Wait() {
  WaitForRetraces();
  return CountRetracesSinceLastWait();
}

// A draw context over a new library viewport of the screen render context, shaped
// to the viewport; null when no library viewport or no memory is left (the library
// viewport is then given back).
CDrawContext* CScreenZQGL::NewDrawContext(const CCamera& camera, const CViewport& viewport) {
  if (m_renderContext == nullptr) return nullptr;
  ZQGL::ViewPort* viewPort = m_renderContext->NewViewPort();
  if (viewPort == nullptr) return nullptr;
  viewPort->SetBackgroundColour(ZQGL::Colour{0x00, 0x00, 0x00, 0xFF});
  viewPort->SetGuardBandScale(2.0f);
  viewPort->SetEnableModelSphereCull(0);
  viewPort->SetShape(viewport.Left(), viewport.Top(), viewport.Width(), viewport.Height(), 0.0f, 1.0f);
  AllocInfo label("CScreenZQGL::NewDrawContext");
  auto* context = new CDrawContextZQGL(camera, viewport, *this, viewPort, static_cast<float>(GetDepthBufferMax()));
  if (context == nullptr) m_renderContext->DeleteViewPort(viewPort);
  return context;
}

CDrawContext* CScreenZQGL::NewTextureContext(const CCamera&, const CViewport&) { return nullptr; }

void CScreenZQGL::DeleteDrawContext(CDrawContext* drawContext) {
  if (drawContext == nullptr) return;
  auto* context = dynamic_cast<CDrawContextZQGL*>(drawContext);
  if (context != nullptr && context->GetViewPort() != nullptr && m_renderContext != nullptr) {
    m_renderContext->DeleteViewPort(context->GetViewPort());
    context->ClearViewPort();
  }
  delete drawContext;
}
