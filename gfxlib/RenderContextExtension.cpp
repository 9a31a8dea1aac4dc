// Settings of the render contexts' extensions: fog, colour writes and the texture
// overrides (read by the texture objects and the render state).

#include "gfxlib/Device.h"
#include "gfxlib/DevicePrivate.h"
#include "gfxlib/RenderContext.h"
#include "gfxlib/RenderContextPrivate.h"
#include "gfxlib/ViewPort.h"
#include "gfxlib/ViewPortPrivate.h"

namespace ZQGL {

// These values are class-wide and so shared by every context, while the fog settings further down
// are fields of one extension object.
bool RenderContextExtensionBase::gEnableDestinationAlpha = false;
int RenderContextExtensionBase::gOverrideFilterMode = -1;
int RenderContextExtensionBase::gOverrideMipMapMode = -1;
float RenderContextExtensionBase::gOverrideMipmapLODBias = 0.0f;
int RenderContextExtensionBase::gOverrideMaxAniso = 2;
int RenderContextExtensionBase::gOverrideAlphaWrites = -1;
bool RenderContextExtensionBase::gColourWritesEnable = true;

// The three flags go out in one call, so the cull and depth-write settings are read back from the
// current context and passed along unchanged. With no current context they fall back to false and
// true, the defaults a new RenderContextPrivate starts with.
void RenderContextExtensionBase::SetColourWritesEnable(bool enable) {
  gColourWritesEnable = enable;
  const RenderContext* current = ZQGLInternal::DevicePrivate::gpCurrentRenderContext;
  const bool cullClockwise = current != nullptr && current->Private().mCullClockwise;
  const bool zWrites = current == nullptr || current->Private().mZWrites;
  ZQGLInternal::ApplyRenderContextFlags(cullClockwise, zWrites, enable);
}

void RenderContextExtensionBase::GetColourWritesEnable(bool& enable) { enable = gColourWritesEnable; }

// The fog setters store their field first and then come here, so the viewport enacts the new
// value. With no current viewport the value is only stored.
void RenderContextExtensionBase::ReapplyFog() {
  ViewPort* current = mpOwner->GetCurrentViewPort();
  if (current != nullptr) current->Private().EnactFogSettings();
}

void RenderContextExtensionBase::SetFogEnable(bool enable) {
  mFogEnable = enable;
  ReapplyFog();
}

void RenderContextExtensionBase::SetFogTableMode(FogTableMode mode) {
  mFogTableMode = mode;
  ReapplyFog();
}

void RenderContextExtensionBase::SetFogStart(float start) {
  mFogStart = start;
  ReapplyFog();
}

void RenderContextExtensionBase::SetFogEnd(float end) {
  mFogEnd = end;
  ReapplyFog();
}

void RenderContextExtensionBase::SetFogColour(Colour colour) {
  mFogColour = colour;
  ReapplyFog();
}

void RenderContextExtensionBase::SetFogRangeAdjustEnable(bool enable) {
  mFogRangeAdjust = enable;
  ReapplyFog();
}

// The result is true whatever the mode holds, -1 included, so look at mode itself. The mipmap,
// LOD-bias and alpha-write getters below work the same way.
bool RenderContextExtensionBase::GetFilterModeOverride(int& mode) {
  mode = gOverrideFilterMode;
  return true;
}

bool RenderContextExtensionBase::GetMipMapModeOverride(int& mode) {
  mode = gOverrideMipMapMode;
  return true;
}

bool RenderContextExtensionBase::GetMipmapLODBiasOverride(float& bias) {
  bias = gOverrideMipmapLODBias;
  return true;
}

bool RenderContextExtensionBase::GetAlphaWritesOverride(int& writes) {
  writes = gOverrideAlphaWrites;
  return true;
}

void RenderContextExtensionBase::GetMaxAnisotropyOverride(int& aniso) { aniso = gOverrideMaxAniso; }

}  // namespace ZQGL
