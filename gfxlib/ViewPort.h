#pragma once
// Viewports: rectangles of a render context with a projection, a view matrix, a
// background colour and the context's fog. Beginning one programs the GPU's viewport,
// scissor, projection and fog and publishes the global view matrices that model and
// immediate drawing read. Viewports nest: beginning one while another is begun ends
// the other, and ending the inner one begins the outer one again.
//
// Conventions: library matrices use row vectors (p' = p x M); the GPU projection is
// kept in the GPU's column-vector form.
//
// Threads: main thread.

#include <cstdint>

#include "core/Matrix4.h"
#include "gfxlib/Colour.h"
#include "gfxlib/ZQGLMemory.h"
#include "platform/gx/GX.h"

namespace ZQGL {

class RenderContextBase;
class ViewPort;

enum ProjectionType : int32_t { kPerspective = 0, kOrthographic = 1 };
enum ClearFlags : uint32_t { kClearColour = 1, kClearDepth = 2 };

class ViewPortExtension {
 public:
  explicit ViewPortExtension(ViewPort* owner) : mpOwner(owner) {}

  // Screen coordinates of `count` points (world space): x and y in frame-buffer
  // pixels, z the depth from 0 at the near plane to 1 at the far plane. Begins the
  // viewport for the call when it is not begun.
  void TransformProject(int count, const COORD3* in, COORD3* out);

  static ViewPort* gpFirstViewPort;  // first viewport begun since the frame began

 private:
  ViewPort* mpOwner;
};

}  // namespace ZQGL

namespace ZQGLInternal {

class ViewPortPrivate;  // ViewPortPrivate.h

// The GPU's orthographic projection (column vectors) of the box (top, bottom, left,
// right, near, far).
void BuildOrtho(Mtx44 m, float top, float bottom, float left, float right, float nearPlane, float farPlane);

extern MATRIX4 gGlobalProjectionMatrix;  // stays the identity: the GPU projects
extern MATRIX4 gGlobalViewMatrix;
extern MATRIX4 gGlobalViewProjectionMatrix;  // the view of the last begun viewport
extern MATRIX4 gGlobalModelMatrix;
extern MATRIX4 gGlobalModelViewMatrix;
extern MATRIX4 gGlobalModelViewProjectionMatrix;

}  // namespace ZQGLInternal

namespace ZQGL {

class ViewPort {
 public:
  ~ViewPort();
  ViewPort(const ViewPort&) = delete;
  ViewPort& operator=(const ViewPort&) = delete;

  // The viewport and its private part share one block from the library's memory hooks
  // (gfxlib/PrivateBlock.h).
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* block) noexcept;

  void SetShape(float x, float y, float width, float height, float zNear, float zFar);
  void GetShape(float& x, float& y, float& width, float& height, float& zNear, float& zFar) const;
  void SetPerspective(float fieldOfView, float aspect, float nearPlane, float farPlane);
  void SetOrthographicScreenSpace(float nearPlane, float farPlane);
  // Skews the perspective set by SetPerspective: x and y go into column 2 of the GPU's
  // column-vector projection (rows 0 and 1) and row 2 of the library's row-vector copy,
  // and the projection is sent.
  void SetPerspectiveOffset(float x, float y);
  // The parameters of the last projection set: field of view (degrees), aspect, near
  // and far plane; 0 and 0.75 for field of view and aspect after
  // SetOrthographicScreenSpace, all -1 before either.
  void GetProjectionParameters(float& fieldOfView, float& aspect, float& nearPlane, float& farPlane) const;
  // The skew of the GPU projection, as SetPerspectiveOffset sets it (0, 0 when none).
  void GetPerspectiveOffset(float& x, float& y) const;
  ProjectionType GetProjectionType() const;
  void SetViewMatrix(const MATRIX4& matrix);
  const MATRIX4& GetViewMatrix() const;

  void BeginView();
  void EndView();
  bool IsBegun() const;
  void ClearViewPort(uint32_t flags);
  bool IsSphereInView(const COORD3& centre, float radius) const;

  void SetBackgroundColour(Colour colour);
  Colour GetBackgroundColour() const;
  void SetEnableModelSphereCull(int enable) { mModelSphereCull = enable; }
  int GetEnableModelSphereCull() const { return mModelSphereCull; }
  void SetGuardBandScale(float) {}

  ViewPortExtension& Extension() { return mExtension; }
  ZQGLInternal::ViewPortPrivate& Private() { return mPrivate; }
  const ZQGLInternal::ViewPortPrivate& Private() const { return mPrivate; }

  static MATRIX4* gpProjectionMatrix;
  static MATRIX4* gpViewProjectionMatrix;
  static MATRIX4* gpModelViewProjectionMatrix;

 private:
  friend class RenderContextBase;
  // Created only by RenderContextBase::NewViewPort.
  explicit ViewPort(RenderContextBase* context);

  // Ends this viewport without beginning its predecessor.
  void Suspend();
  void SetGpuViewportAndScissor();
  void DrawClearQuad(uint32_t flags);

  ViewPortExtension mExtension;
  // The viewport that was begun when this one was begun (null: none), begun again
  // when this one ends.
  ViewPort* mpPredecessor = nullptr;
  int mModelSphereCull = 0;
  ZQGLInternal::ViewPortPrivate& mPrivate;  // in the same block, after the viewport
};

}  // namespace ZQGL
