/*
 * Turns a rectangle, a projection and a view matrix into GPU viewport, scissor, projection and fog
 * state, and uses the same data to project points, cull spheres and clear the rectangle. The
 * setters store values together with data derived from them, such as the culling angles; BeginView
 * sends the stored state and publishes the view through the global matrices. The shape has to be
 * set before a screen-space projection, which is built from its width and height. A context has
 * one current viewport: beginning another suspends it and keeps a link to it, which EndView
 * follows back.
 */
#include "gfxlib/ViewPort.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/MathFun.h"
#include "gfxlib/ImmediateDraw.h"
#include "gfxlib/PrivateBlock.h"
#include "gfxlib/RenderContext.h"
#include "gfxlib/RenderContextPrivate.h"
#include "gfxlib/SymbolInit.h"
#include "gfxlib/TextureRenderContext.h"
#include "gfxlib/TextureRenderContextPrivate.h"
#include "gfxlib/Transform.h"
#include "gfxlib/ViewPortPrivate.h"

namespace {

constexpr MATRIX4 kViewIdentity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
using kestrel::core::DegreesToRadians;
// Indexes mSideTan, mSideCos and mGuardFraction. The angles array in SetPerspective is filled in
// this same order, so the two must change together.
enum Side { kLeft = 0, kRight = 1, kTop = 2, kBottom = 3 };

void SetIdentity(Mtx44 m) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m[r][c] = r == c ? 1.0f : 0.0f;
}

// The GPU's perspective projection (column vectors): the view looks down -z, depth
// runs from -1 at the near plane to 0 at the far plane before the viewport.
void BuildPerspective(Mtx44 m, float fovDegrees, float aspect, float nearPlane, float farPlane) {
  // The cotangent of the half angle is the scale: 90 degrees gives 1, so a point 45 degrees off
  // the axis lands exactly on the edge after the divide by w.
  const float cot = 1.0f / std::tan(DegreesToRadians(fovDegrees * 0.5f));
  const float depth = farPlane - nearPlane;
  std::memset(m, 0, sizeof(Mtx44));
  m[0][0] = cot / aspect;
  m[1][1] = cot;
  // With near 1 and far 101 the two terms are -0.01 and -1.01: z = -1 gives depth -1 and z = -101
  // gives 0. Equal planes yield zeros instead of a division by zero.
  m[2][2] = depth == 0.0f ? 0.0f : -nearPlane / depth;
  m[2][3] = depth == 0.0f ? 0.0f : -(farPlane * nearPlane) / depth;
  // Puts -z into w, which is positive for points in front of the viewer.
  m[3][2] = -1.0f;
}

}  // namespace

namespace ZQGLInternal {

// The GPU's orthographic projection of the box (top, bottom, left, right, near, far).
void BuildOrtho(Mtx44 m, float top, float bottom, float left, float right, float nearPlane, float farPlane) {
  std::memset(m, 0, sizeof(Mtx44));
  // The height is signed. With top 0 and bottom 480, h is -480, so y = 0 maps to 1 and y = 480 to
  // -1, and y grows downwards on the screen. A box with no extent along an axis gets zeros for
  // that axis.
  const float w = right - left, h = top - bottom, d = farPlane - nearPlane;
  m[0][0] = w == 0.0f ? 0.0f : 2.0f / w;
  m[0][3] = w == 0.0f ? 0.0f : -(right + left) / w;
  m[1][1] = h == 0.0f ? 0.0f : 2.0f / h;
  m[1][3] = h == 0.0f ? 0.0f : -(top + bottom) / h;
  // Gives the same depth range as the perspective: -1 at the near plane, 0 at the far plane.
  m[2][2] = d == 0.0f ? 0.0f : -1.0f / d;
  m[2][3] = d == 0.0f ? 0.0f : -farPlane / d;
  m[3][3] = 1.0f;
}

MATRIX4 gGlobalProjectionMatrix = kViewIdentity;
MATRIX4 gGlobalViewMatrix = kViewIdentity;
MATRIX4 gGlobalViewProjectionMatrix = kViewIdentity;
MATRIX4 gGlobalModelMatrix = kViewIdentity;
MATRIX4 gGlobalModelViewMatrix = kViewIdentity;
MATRIX4 gGlobalModelViewProjectionMatrix = kViewIdentity;
ZQGL::Colour ViewPortPrivate::gScreenColour = {0x12, 0x34, 0x56, 0x78};

ViewPortPrivate::ViewPortPrivate(ZQGL::RenderContextBase* context, ZQGL::ViewPort* owner)
    : mpRenderContext(context), mProjection(kViewIdentity), mView(kViewIdentity), mViewProjection(kViewIdentity),
      mpOwner(owner) {
  SetIdentity(mGpuProjection);
}

// Reads the near and far planes and the GPU projection stored by the projection setters, so those
// must hold their final values before the call. BeginView calls it last.
void ViewPortPrivate::EnactFogSettings() {
  const ZQGL::RenderContextExtensionBase& fog = mpRenderContext->GetExtensionBase();
  const ZQGL::Colour c = fog.GetFogColour();
  const GXColor colour{c.red, c.green, c.blue, c.alpha};
  if (!fog.GetFogEnable()) {
    GXSetFog(GX_FOG_NONE, 0, 0, 0, 0, colour);
    return;
  }
  GXSetFog(fog.GetFogTableMode(), fog.GetFogStart(), fog.GetFogEnd(), mProjectionParameters[2],
           mProjectionParameters[3], colour);
  if (!fog.GetFogRangeAdjustEnable()) {
    GXSetFogRangeAdj(false, 0, nullptr);
    return;
  }
  // The adjustment depends on the viewport's width and projection and is centred on its middle
  // column: x 100 and width 400 give 300. A negative centre is held at 0, since the cast to
  // uint16_t would wrap it to a large column.
  GXFogAdjTable table;
  GXInitFogAdjTable(&table, static_cast<uint16_t>(static_cast<int>(mShape[2])), mGpuProjection);
  const int centre = std::max(0, static_cast<int>(mShape[0] + mShape[2] / 2));
  GXSetFogRangeAdj(true, static_cast<uint16_t>(centre), &table);
}

}  // namespace ZQGLInternal

namespace ZQGL {

ViewPort* ViewPortExtension::gpFirstViewPort = nullptr;
MATRIX4* ViewPort::gpProjectionMatrix = &ZQGLInternal::gGlobalProjectionMatrix;
MATRIX4* ViewPort::gpViewProjectionMatrix = &ZQGLInternal::gGlobalViewProjectionMatrix;
MATRIX4* ViewPort::gpModelViewProjectionMatrix = &ZQGLInternal::gGlobalModelViewProjectionMatrix;

using ViewPortBlock = ZQGLInternal::PrivateBlock<ViewPort, ZQGLInternal::ViewPortPrivate>;

// The size is ignored because the block has a fixed layout with room for the private part too. As
// the operator is noexcept, a null result makes the new expression yield null without running the
// constructor.
void* ViewPort::operator new(size_t) noexcept { return ViewPortBlock::Allocate(); }

void ViewPort::operator delete(void* block) noexcept { ViewPortBlock::Release(block); }

// The private part is built in place inside the viewport's own block, so a ViewPort must come from
// its operator new; on the stack or inside another object there would be no room behind it.
ViewPort::ViewPort(RenderContextBase* context)
    : mExtension(this), mPrivate(*new (ViewPortBlock::PrivateOf(this)) ZQGLInternal::ViewPortPrivate(context, this)) {}

// Clears the two shared pointers that may still name this viewport. With gpFirstViewPort null
// again, the next viewport to begin takes that place.
ViewPort::~ViewPort() {
  if (ViewPortExtension::gpFirstViewPort == this) ViewPortExtension::gpFirstViewPort = nullptr;
  auto& contextPrivate = mPrivate.mpRenderContext->GetPrivateBase();
  if (contextPrivate.mpCurrentViewPort == this) contextPrivate.mpCurrentViewPort = nullptr;
}

void ViewPort::SetShape(float x, float y, float width, float height, float zNear, float zFar) {
  auto& p = mPrivate;
  const float shape[6] = {x, y, width, height, zNear, zFar};
  std::copy(shape, shape + 6, p.mShape);
  // A new shape drops any narrower scissor: the scissor covers the whole viewport again.
  p.mScissorOffset[0] = p.mScissorOffset[1] = 0;
  p.mScissorSize[0] = static_cast<uint32_t>(width);
  p.mScissorSize[1] = static_cast<uint32_t>(height);
  float cw = 0, ch = 0;
  p.mpRenderContext->GetSize(cw, ch);
  // Clips the rectangle to the render context. The clipped edges decide whether the viewport fills
  // the context and how much of each half of it can be seen.
  const float left = std::min(std::max(0.0f, x), cw), top = std::min(std::max(0.0f, y), ch);
  const float right = std::min(std::max(0.0f, x + width), cw), bottom = std::min(std::max(0.0f, y + height), ch);
  p.mFullScreen = left == 0 && top == 0 && right == cw && bottom == ch;
  const float clippedW = right - left, clippedH = bottom - top;
  // Fully visible viewports cull against the whole frustum. Viewports with no visible area do too,
  // which also keeps a zero width or height out of the divisions below.
  if ((clippedW == width && clippedH == height) || clippedW * clippedH == 0) {
    std::fill(p.mGuardFraction, p.mGuardFraction + 4, 1.0f);
  } else {
    // Each fraction is the visible part of one half of the viewport. In a 640-wide context, x =
    // -160 and width 800 put the centre at 240: the left fraction is 240 / 400 = 0.6 and the right
    // one 400 / 400 = 1.
    const float cx = x + width / 2, cy = y + height / 2;
    p.mGuardFraction[kLeft] = (cx - left) / (width / 2);
    p.mGuardFraction[kRight] = (right - cx) / (width / 2);
    p.mGuardFraction[kTop] = (cy - top) / (height / 2);
    p.mGuardFraction[kBottom] = (bottom - cy) / (height / 2);
  }
  // The culling angles depend on the guard fractions, so a perspective is set again with its own
  // parameters. This also resets a skew from SetPerspectiveOffset to zero. A screen-space
  // projection is not rebuilt here and keeps the size it was made with.
  if (p.mProjectionType == kPerspective) {
    const float* q = p.mProjectionParameters;
    SetPerspective(q[0], q[1], q[2], q[3]);
  }
}

void ViewPort::GetShape(float& x, float& y, float& width, float& height, float& zNear, float& zFar) const {
  const float* s = mPrivate.mShape;
  x = s[0], y = s[1], width = s[2], height = s[3], zNear = s[4], zFar = s[5];
}

void ViewPort::GetProjectionParameters(float& fieldOfView, float& aspect, float& nearPlane, float& farPlane) const {
  const float* q = mPrivate.mProjectionParameters;
  fieldOfView = q[0], aspect = q[1], nearPlane = q[2], farPlane = q[3];
}

void ViewPort::GetPerspectiveOffset(float& x, float& y) const {
  x = mPrivate.mGpuProjection[0][2];
  y = mPrivate.mGpuProjection[1][2];
}

ProjectionType ViewPort::GetProjectionType() const { return mPrivate.mProjectionType; }

const MATRIX4& ViewPort::GetViewMatrix() const { return mPrivate.mView; }

bool ViewPort::IsBegun() const { return mPrivate.mBegun; }

void ViewPort::SetBackgroundColour(Colour colour) { mPrivate.mBackgroundColour = colour; }

Colour ViewPort::GetBackgroundColour() const { return mPrivate.mBackgroundColour; }

// The field of view is horizontal and the aspect is width over height. With 90 degrees and 4/3, x
// is scaled by 1 and y by 1.333, so the top edge lies at a slope of 0.75.
void ViewPort::SetPerspective(float fieldOfView, float aspect, float nearPlane, float farPlane) {
  auto& p = mPrivate;
  const float parameters[4] = {fieldOfView, aspect, nearPlane, farPlane};
  std::copy(parameters, parameters + 4, p.mProjectionParameters);
  Mtx44& g = p.mGpuProjection;
  BuildPerspective(g, fieldOfView, 1.0f, nearPlane, farPlane);
  g[1][1] *= aspect;
  // The library's copy is the transpose of the GPU matrix, for row vectors. Entries not written
  // here keep the zeros of the identity set by the constructor.
  float(&l)[4][4] = p.mProjection.m;
  l[0][0] = g[0][0], l[1][1] = g[1][1], l[2][0] = g[0][2], l[2][1] = g[1][2], l[2][2] = g[2][2];
  l[2][3] = -1, l[3][0] = 0, l[3][1] = 0, l[3][2] = g[2][3], l[3][3] = 0;
  GXSetProjection(g, GX_PERSPECTIVE);
  p.mProjectionType = kPerspective;
  // Left and bottom slopes are negative, right and top positive, each narrowed by its guard
  // fraction so that culling follows the visible part of the viewport. IsSphereInView depends on
  // these signs.
  const float t = std::tan(DegreesToRadians(fieldOfView / 2));
  const float angles[4] = {std::atan(-t * p.mGuardFraction[kLeft]), std::atan(t * p.mGuardFraction[kRight]),
                           std::atan(t * p.mGuardFraction[kTop] / aspect),
                           std::atan(-t * p.mGuardFraction[kBottom] / aspect)};
  for (int i = 0; i < 4; ++i) {
    p.mSideTan[i] = std::tan(angles[i]);
    p.mSideCos[i] = std::cos(angles[i]);
  }
}

void ViewPort::SetOrthographicScreenSpace(float nearPlane, float farPlane) {
  auto& p = mPrivate;
  // A field of view of 0 marks a screen-space projection; the font driver tests for it to decide
  // whether pixels are already being projected.
  const float parameters[4] = {0.0f, 0.75f, nearPlane, farPlane};
  std::copy(parameters, parameters + 4, p.mProjectionParameters);
  Mtx44& g = p.mGpuProjection;
  // Maps (0, 0) to the viewport's top left corner and (width, height) to its bottom right, so one
  // unit is one pixel.
  ZQGLInternal::BuildOrtho(g, 0, p.mShape[3], 0, p.mShape[2], nearPlane, farPlane);
  float(&l)[4][4] = p.mProjection.m;
  // Writes the zeros and the final 1 explicitly, because an earlier SetPerspective leaves -1 and 0
  // in these places.
  l[0][0] = g[0][0], l[1][1] = g[1][1], l[2][0] = l[2][1] = l[2][3] = 0, l[2][2] = g[2][2];
  l[3][0] = g[0][3], l[3][1] = g[1][3], l[3][2] = g[2][3], l[3][3] = 1;
  p.mProjectionType = kOrthographic;
  GXSetProjection(g, GX_ORTHOGRAPHIC);
}

void ViewPort::SetPerspectiveOffset(float x, float y) {
  auto& p = mPrivate;
  // Column 2 is multiplied by z and then divided by w = -z, so the shift is the same at every
  // distance: x = 0.1 moves the picture by -0.1 in the -1 to 1 range. The next SetPerspective
  // clears it.
  p.mGpuProjection[0][2] = x;
  p.mGpuProjection[1][2] = y;
  p.mProjection.m[2][0] = x;
  p.mProjection.m[2][1] = y;
  GXSetProjection(p.mGpuProjection, GX_PERSPECTIVE);
}

// A viewport that is not begun only stores the matrix, for its next BeginView. A begun one is
// ended and begun again to publish it; EndView may bring the predecessor back for a moment, and
// BeginView then suspends and links it again, so the nesting is unchanged.
void ViewPort::SetViewMatrix(const MATRIX4& matrix) {
  mPrivate.mView = matrix;
  if (!mPrivate.mBegun) return;
  EndView();
  BeginView();
}

void ViewPort::Suspend() {
  mPrivate.mpRenderContext->GetPrivateBase().SetCurrentViewPort(nullptr);
  mPrivate.mBegun = false;
}

// Can be repeated on the current viewport to send its state again: the test against this keeps it
// from becoming its own predecessor.
void ViewPort::BeginView() {
  auto& p = mPrivate;
  if (ViewPortExtension::gpFirstViewPort == nullptr) ViewPortExtension::gpFirstViewPort = this;
  ViewPort* current = p.mpRenderContext->GetCurrentViewPort();
  if (current != nullptr && current != this && current->mPrivate.mBegun) {
    mpPredecessor = current;
    current->Suspend();
  }
  p.mBegun = true;
  p.mpRenderContext->GetPrivateBase().SetCurrentViewPort(this);
  MultMatrix(p.mView, p.mProjection, p.mViewProjection);
  ZQGLInternal::gGlobalViewMatrix = p.mView;
  // Holds the view alone, because the GPU applies the projection. The full product is kept in
  // mViewProjection. Both globals are set before PublishGlobalMatrices runs.
  ZQGLInternal::gGlobalViewProjectionMatrix = p.mView;
  ZQGLInternal::PublishGlobalMatrices();
  SetGpuViewportAndScissor();
  GXSetProjection(p.mGpuProjection, p.mProjectionType == kPerspective ? GX_PERSPECTIVE : GX_ORTHOGRAPHIC);
  p.EnactFogSettings();
}

// Render-to-texture contexts place their viewports at a physical x offset; the
// screen context draws at 0.
void ViewPort::SetGpuViewportAndScissor() {
  auto& p = mPrivate;
  const float* s = p.mShape;
  const float xOffset = p.mpRenderContext->GetType() == kTextureRenderContext
                            ? static_cast<TextureRenderContext*>(p.mpRenderContext)->Private().GetPhysicalXOffset()
                            : 0.0f;
  // The mode stays null for contexts other than the screen, which therefore take the plain
  // GXSetViewport path.
  GXRenderModeObj* mode = nullptr;
  if (p.mpRenderContext->GetType() == kScreenRenderContext) {
    void* xfb = nullptr;
    static_cast<RenderContext*>(p.mpRenderContext)->Extension().GetXFBInformation(xfb, mode);
  }
  if (mode != nullptr && mode->field_rendering) {
    GXSetViewportJitter(s[0] + xOffset, s[1], s[2], s[3], s[4], s[5], 0);
  } else {
    GXSetViewport(s[0] + xOffset, s[1], s[2], s[3], s[4], s[5]);
  }
  float cw = 0, ch = 0;
  p.mpRenderContext->GetSize(cw, ch);
  // The scissor is the overlap of the context, the viewport and the scissor rectangle, worked out
  // in the context's own coordinates; the physical x offset is added only once the clipping is
  // done.
  const int left = std::max(0, static_cast<int>(s[0] + p.mScissorOffset[0]));
  const int top = std::max(0, static_cast<int>(s[1] + p.mScissorOffset[1]));
  const int right = std::min({static_cast<int>(cw), static_cast<int>(s[0] + s[2]),
                              left + static_cast<int>(p.mScissorSize[0])});
  const int bottom = std::min({static_cast<int>(ch), static_cast<int>(s[1] + s[3]),
                               top + static_cast<int>(p.mScissorSize[1])});
  // An empty overlap must become 0: a left of 700 against a right of 640 gives -60, which would
  // turn into a huge unsigned width.
  GXSetScissor(static_cast<uint32_t>(left + static_cast<int>(xOffset)), static_cast<uint32_t>(top),
               static_cast<uint32_t>(std::max(0, right - left)), static_cast<uint32_t>(std::max(0, bottom - top)));
}

void ViewPort::EndView() {
  Suspend();
  ViewPort* predecessor = mpPredecessor;
  // The link is cleared before the predecessor begins. BeginView writes it only when it suspends
  // another viewport, so an old link left here could later bring back the wrong one.
  mpPredecessor = nullptr;
  if (predecessor != nullptr) predecessor->BeginView();
}

// The projection and viewport are read back from GX, so this viewport has to be the one in force;
// if it was not begun, EndView afterwards restores whatever it suspended. Each point is copied to
// eye before its result is written, so in and out may be the same array.
void ViewPortExtension::TransformProject(int count, const COORD3* in, COORD3* out) {
  ViewPort& viewPort = *mpOwner;
  const bool wasBegun = viewPort.IsBegun();
  if (!wasBegun) viewPort.BeginView();
  float projection[7], viewport[6];
  GXGetProjectionv(projection);
  GXGetViewportv(viewport);
  // The view matrix is applied here; the GPU's own model matrix stays the identity.
  static constexpr Mtx kIdentity3x4 = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  for (int i = 0; i < count; ++i) {
    COORD3 eye;
    MATRIX4_vect3mult3(&in[i], &viewPort.GetViewMatrix(), &eye);
    GXProject(eye.x, eye.y, eye.z, kIdentity3x4, projection, viewport, &out[i].x, &out[i].y, &out[i].z);
  }
  if (!wasBegun) viewPort.EndView();
}

// Tests in view space, looking down -z, and rejects a sphere only when it lies wholly outside one
// plane; touching counts as in view. The view comes from the global matrix, that of the last begun
// viewport, while planes and angles are this viewport's own.
bool ViewPort::IsSphereInView(const COORD3& centre, float r) const {
  const auto& q = mPrivate;
  COORD3 p;
  MATRIX4_vect3mult3(&centre, &ZQGLInternal::gGlobalViewMatrix, &p);
  const float nearPlane = q.mProjectionParameters[2], farPlane = q.mProjectionParameters[3];
  if (p.z + nearPlane > r || -(p.z + farPlane) > r) return false;
  // An orthographic viewport is tested against the near and far planes only; its side angles are
  // not computed.
  if (q.mProjectionType == kOrthographic) return true;
  // Positive beyond the right plane, and times the cosine it is the distance to it. With a slope
  // of 1, the point (5, 0, -3) gives 2 and a distance of 1.41: radius 1 is culled, radius 2 kept.
  // The left, top and bottom tests work alike.
  const float d = p.x + p.z * q.mSideTan[kRight];
  if (d > 0) {
    if (d * q.mSideCos[kRight] > r) return false;
  } else {
    const float d2 = p.x + p.z * q.mSideTan[kLeft];
    if (d2 < 0 && -d2 * q.mSideCos[kLeft] > r) return false;
  }
  const float e = p.y + p.z * q.mSideTan[kTop];
  if (e > 0) {
    if (e * q.mSideCos[kTop] > r) return false;
  } else {
    const float e2 = p.y + p.z * q.mSideTan[kBottom];
    if (e2 < 0 && -e2 * q.mSideCos[kBottom] > r) return false;
  }
  return true;
}

}  // namespace ZQGL

namespace ZQGL {

// The shortcut needs both flags because the display copy resets colour and depth together. When
// the colour differs from the last one, the copy colour is changed for later frames and the quad
// still clears this one.
void ViewPort::ClearViewPort(uint32_t flags) {
  auto& p = mPrivate;
  const bool both = (flags & (kClearColour | kClearDepth)) == (kClearColour | kClearDepth);
  // The frame-end display copy clears the whole frame buffer to the copy colour: a
  // first full-screen clear of that colour costs nothing.
  if (p.mFullScreen && ViewPortExtension::gpFirstViewPort == this && both &&
      RenderContextExtension::GetScreenClearOptimization()) {
    if (p.mBackgroundColour == ZQGLInternal::ViewPortPrivate::gScreenColour) return;
    ZQGLInternal::ViewPortPrivate::gScreenColour = p.mBackgroundColour;
    const Colour& c = p.mBackgroundColour;
    GXSetCopyClear(GXColor{c.red, c.green, c.blue, c.alpha}, 0xFFFFFF);
  }
  DrawClearQuad(flags);
}

// A quad of the background colour over the viewport, at the far plane, with the
// vertex colour passed straight through.
void ViewPort::DrawClearQuad(uint32_t flags) {
  auto& p = mPrivate;
  ZQGLInternal::UseVertexColourStage();
  ZQGLInternal::SendTevTableWithoutOverBright();
  GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
  // A colour clear writes alpha always and red, green and blue only while the render
  // context's colour writes are on: with them off it resets the alpha plane alone.
  const bool colour = (flags & kClearColour) != 0;
  GXSetColorUpdate(colour && RenderContextExtensionBase::gColourWritesEnable);
  GXSetAlphaUpdate(colour);
  const bool depth = (flags & kClearDepth) != 0;
  // GX_ALWAYS lets the quad overwrite the depth whatever is stored there; without kClearDepth the
  // depth buffer is left alone.
  GXSetZMode(depth, GX_ALWAYS, depth);
  const Colour& c = p.mBackgroundColour;
  // Packs red into the top byte: 0x12, 0x34, 0x56, 0x78 become 0x12345678. Widening before the
  // shift keeps a red of 0x80 or more out of the sign bit of an int.
  const uint32_t rgba = uint32_t{c.red} << 24 | uint32_t{c.green} << 16 | uint32_t{c.blue} << 8 | c.alpha;
  ZQGLInternal::DrawScreenQuad(p.mShape[0], p.mShape[1], p.mShape[2], p.mShape[3], 1.0f, rgba, false);
  // Puts back the write masks and this viewport's projection, so that drawing can go on in a begun
  // viewport after a clear.
  GXSetColorUpdate(RenderContextExtensionBase::gColourWritesEnable);
  GXSetAlphaUpdate(true);
  GXSetProjection(p.mGpuProjection, p.mProjectionType == kPerspective ? GX_PERSPECTIVE : GX_ORTHOGRAPHIC);
  ZQGLInternal::InvalidateRenderState();
}

}  // namespace ZQGL
