/*
 * Fills one shared record with the device, its current render context and a new viewport; a null
 * at one step leaves the later ones null.
 */
#include "gfxlib/ZQGLInterface.h"

#include "gfxlib/Device.h"
#include "gfxlib/RenderContext.h"

ZQGLInterface ZQGLInterface::s_Interface;

void ZQGLInterface::Init() {
  ZQGLInterface& record = s_Interface;
  record.mpDevice = ZQGL::Device::Get();
  record.mpRenderContext = record.mpDevice != nullptr ? record.mpDevice->GetCurrentRenderContext() : nullptr;
  record.mpViewPort = record.mpRenderContext != nullptr ? record.mpRenderContext->NewViewPort() : nullptr;
}
