#include "render/CScreenZQGL.h"

#include "core/AllocInfo.h"
#include "core/VOP.h"
#include "core/Vesk.h"
#include "game/CGameSettings.h"
#include "game/QorLoader.h"
#include "gfxlib/AbortHandler.h"
#include "gfxlib/Device.h"
#include "gfxlib/GeoPrimState.h"
#include "gfxlib/RenderContext.h"
#include "gfxlib/TextureRenderContext.h"
#include "gfxlib/ViewPort.h"
#include "gfxlib/ZQGLInterface.h"
#include "platform/os/OSExit.h"
#include "platform/os/OSReport.h"
#include "platform/sc/SC.h"
#include "platform/vi/RenderMode.h"
#include "platform/vi/VI.h"
#include "render/CDrawContextZQGL.h"
#include "render/CFog.h"
#include "render/CViewport.h"

namespace {
constexpr uint32_t kFifoBytes = 0x70000;
constexpr uint32_t kVolatileBufferBytes = 0x50000;

// Progressive scan needs the console's setting and a display that offers it.
bool ProgressiveScan() { return SCGetProgressiveMode() == SC_PROGRESSIVE_MODE_ON && VIGetDTVStatus() == 1; }

// A draw context over a new library viewport of `context`, shaped to the viewport;
// null when no library viewport or no memory is left (the library viewport is then
// given back).
CDrawContext* NewContextOn(ZQGL::RenderContextBase* context, const CCamera& camera, const CViewport& viewport,
                           const CScreen& screen, const char* label) {
  if (context == nullptr) return nullptr;
  ZQGL::ViewPort* viewPort = context->NewViewPort();
  if (viewPort == nullptr) return nullptr;
  viewPort->SetBackgroundColour(ZQGL::Colour{0x00, 0x00, 0x00, 0xFF});
  viewPort->SetGuardBandScale(2.0f);
  viewPort->SetEnableModelSphereCull(0);
  viewPort->SetShape(viewport.Left(), viewport.Top(), viewport.Width(), viewport.Height(), 0.0f, 1.0f);
  AllocInfo allocLabel(label);
  auto* drawContext =
      new CDrawContextZQGL(camera, viewport, screen, viewPort, static_cast<float>(screen.GetDepthBufferMax()));
  if (drawContext == nullptr) context->DeleteViewPort(viewPort);
  return drawContext;
}

}  // namespace

// The one screen is a static object: at process exit the platform's threads and the
// allocator's locks are gone before it is destroyed, so the graphics objects are
// left to the process end. Shutdown gives them back while the program runs.
CScreenZQGL::~CScreenZQGL() = default;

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
  const bool progressive = ProgressiveScan();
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
      // Without a render mode nothing can be shown: the program stops here.
      OSReport("ERROR! Unsupported video format.\n");
      VESK_abortmessage("the TV format %u has no video mode", static_cast<unsigned>(VIGetTvFormat()));
      return;
  }
  m_renderContext->Extension().SetRenderMode(*m_renderMode, overscan);
  m_renderContext->Extension().SetVISize(viWidth, Height());
  m_renderContext->Extension().SetVideoOrigin(originX, originY);
}

// The graphics device and its render contexts, made once.
void CScreenZQGL::StartGraphics() {
  m_device = new ZQGL::Device;
  if (m_device == nullptr || !m_device->Init()) {
    OSReport("ZQGL::Device initialization failed\n");
    OSExitProgram(1);  // through the exit chain: the platform threads are running
  }
  m_textureContext = m_device->NewTextureRenderContext();
  m_renderContext = m_device->NewRenderContext();
  if (m_renderContext == nullptr) {
    OSReport("ZQGL::Device initialization failed\n");
    OSExitProgram(1);  // through the exit chain: the platform threads are running
  }
  m_renderContext->SetSize(static_cast<float>(Width()), static_cast<float>(Height()));
  m_renderContext->SetZBufferDepth(32);
  SetVideoMode();
  m_renderContext->Extension().SetFifoSize(kFifoBytes);
  ZQGL::RenderContextExtension::SetVolatileBufferSize(kVolatileBufferBytes);
  m_renderContext->Extension().EnableMotionBlur(0.0f, true);
  m_renderContext->SetSyncToVBL(true);
  m_renderContext->SetDepthBufferType(ZQGL::DBT_Z);
  m_renderContext->SetupFrameBuffers();
  ZQGLInterface::Init();
}

// A full-screen viewport and an orthographic camera over it, one world unit a pixel,
// with the 2D draw context for them.
void CScreenZQGL::SetUpOrthographicView() {
  float width = 0.0f;
  float height = 0.0f;
  m_renderContext->GetSize(width, height);
  m_orthoViewport.SetRect(0.0f, 0.0f, width, height);
  if (m_orthoCamera == nullptr) m_orthoCamera = new CCamera;
  if (m_orthoCamera == nullptr) return;
  m_orthoCamera->SetNearPlane(0.0001f);
  m_orthoCamera->SetFarPlane(10000.0f);
  m_orthoCamera->SetOrthographic(width / 2.0f, height / 2.0f);
  m_orthoDrawContext = NewDrawContext(*m_orthoCamera, m_orthoViewport);
}

void CScreenZQGL::BeginRenderFrame() {
  ++g_beginEndNestLevel;
  m_renderContext->BeginFrame();
}

void CScreenZQGL::EndRenderFrame() {
  m_renderContext->EndFrame();
  --g_beginEndNestLevel;
}

void CScreenZQGL::DrawEmptyOrthographicFrame() {
  BeginRenderFrame();
  if (m_orthoDrawContext != nullptr) {
    m_orthoDrawContext->BeginDraw(GetClear());
    m_orthoDrawContext->EndDraw();
  }
  EndRenderFrame();
}

// Clears the frame buffers with a few empty frames before anything is shown, and
// leaves the first real frame open for the frame loop to draw into.
void CScreenZQGL::PrimeFrameBuffers() {
  SetClear(true);
  DrawEmptyOrthographicFrame();
  DrawEmptyOrthographicFrame();
  BeginRenderFrame();
  EndRenderFrame();
  BeginRenderFrame();
}

void CScreenZQGL::SetCurrent() {
  SetVideoTiming(QorLoaderRvl::InstanceRvl()->TvFormat());
  if (ProgressiveScan()) g_GameSettings.SetProgressive(true);
  if (SCGetAspectRatio() == SC_ASPECT_RATIO_16x9) g_GameSettings.SetWideScreen(true);
  SetTitleSafeMapping();
  if (m_device == nullptr) {
    StartGraphics();
    SetUpOrthographicView();
    g_fog[0].SetColor(CColor{128, 128, 128, 128});
    g_fog[0].SetStart(80.0f);
    g_fog[0].SetEnd(100.0f);
    g_fog[0].SetMode(CFog::FOG_MODE_LINEAR);
    PrimeFrameBuffers();
  }
  CScreen::SetCurrent();
}

void CScreenZQGL::Shutdown() {
  if (m_orthoDrawContext != nullptr) {
    DeleteDrawContext(m_orthoDrawContext);
    m_orthoDrawContext = nullptr;
  }
  if (m_renderContext != nullptr) {
    m_device->DeleteRenderContext(m_renderContext);
    m_renderContext = nullptr;
  }
  if (m_device != nullptr) {
    delete m_device;
    m_device = nullptr;
    m_textureContext = nullptr;  // the device took its contexts with it
  }
}

int CScreenZQGL::Wait() {
  if (WaitForRetraces() && m_renderContext != nullptr) {
    EndRenderFrame();
    BeginRenderFrame();
  }
  return CountRetracesSinceLastWait();
}

void CScreenZQGL::SetClear(bool clear) {
  CScreen::SetClear(clear);
  ZQGL::RenderContextExtension::SetScreenClearOptimization(clear);
}

CDrawContext* CScreenZQGL::NewDrawContext(const CCamera& camera, const CViewport& viewport) {
  return NewContextOn(m_renderContext, camera, viewport, *this, "CScreenZQGL::NewDrawContext");
}

CDrawContext* CScreenZQGL::NewTextureContext(const CCamera& camera, const CViewport& viewport) {
  return NewContextOn(m_textureContext, camera, viewport, *this, "CScreenZQGL::NewTextureContext");
}

// The library viewport is looked for in the screen context and then in the texture
// context, so a texture draw context gives its viewport back too.
void CScreenZQGL::DeleteDrawContext(CDrawContext* drawContext) {
  if (drawContext == nullptr) return;
  auto* context = dynamic_cast<CDrawContextZQGL*>(drawContext);
  if (context != nullptr && context->GetViewPort() != nullptr) {
    if (m_renderContext != nullptr) m_renderContext->DeleteViewPort(context->GetViewPort());
    if (m_textureContext != nullptr) m_textureContext->DeleteViewPort(context->GetViewPort());
    context->ClearViewPort();
  }
  delete drawContext;
}
