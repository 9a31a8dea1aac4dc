#pragma once
// Inside the viewports (ViewPort.h): a viewport's shape, projections, view matrix,
// culling planes and place in its context's viewport list, and the colour the display
// copy clears to. Read and set by the viewports, the render contexts and the font
// driver. Not for other folders.

#include <cstdint>

#include "gfxlib/ViewPort.h"

namespace ZQGLInternal {

class ViewPortPrivate {
 public:
  ViewPortPrivate(ZQGL::RenderContextBase* context, ZQGL::ViewPort* owner);
  // Re-applies the context's fog for this viewport.
  void EnactFogSettings();

  ZQGL::RenderContextBase* mpRenderContext;
  ZQGL::ProjectionType mProjectionType = ZQGL::kOrthographic;
  ZQGL::Colour mBackgroundColour;
  MATRIX4 mProjection;
  MATRIX4 mView;
  MATRIX4 mViewProjection;
  float mShape[6] = {-1, -1, -1, -1, -1, -1};  // x, y, width, height, near and far depth
  float mProjectionParameters[4] = {-1, -1, -1, -1};  // fov (degrees), aspect, near, far
  // tan and cos of the left, right, top and bottom half-angles.
  float mSideTan[4] = {};
  float mSideCos[4] = {};
  float mGuardFraction[4] = {1, 1, 1, 1};  // left, right, top, bottom
  uint32_t mScissorOffset[2] = {};
  uint32_t mScissorSize[2] = {};
  Mtx44 mGpuProjection;
  bool mBegun = false;
  bool mFullScreen = false;
  ZQGL::ViewPort* mpNextViewPort = nullptr;
  ZQGL::ViewPort* mpOwner;

  static ZQGL::Colour gScreenColour;  // 0x12345678: what the display copy clears to
};

}  // namespace ZQGLInternal
